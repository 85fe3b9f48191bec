// The per-key table of ombrel-decode: fixed decimals, signed deviations and
// twist, and nothing at all where a field was not measured.
#include "cli/MeasureOutput.h"

#include <cmath>
#include <cstdio>

namespace {

// v rounded to the given step, a negative zero made positive, so that no "-0.00" is printed.
double Rounded(double v, double step) {
    const double r = std::round(v / step) * step;
    return r == 0.0 ? 0.0 : r;
}

// A tab, then v in the format with v rounded to step, or nothing more when v is empty.
void AppendField(std::string &line, const std::optional<double> &v, const char *format,
                 double step) {
    line += '\t';
    if (v) {
        char text[64];
        std::snprintf(text, sizeof text, format, Rounded(*v, step));
        line += text;
    }
}

} // namespace

std::string MeasureHeader() {
    return "key\tstart_ms\tduration_ms\tgap_ms\tlow_hz\thigh_hz\tlow_dev_pct\thigh_dev_pct\t"
           "low_dbfs\thigh_dbfs\ttwist_db";
}

std::string MeasureLine(const TKeyMeasurement &m) {
    std::string line(1, m.Key);
    AppendField(line, m.StartMs, "%.1f", 0.1);
    AppendField(line, m.DurationMs, "%.1f", 0.1);
    AppendField(line, m.GapMs, "%.1f", 0.1);
    AppendField(line, m.LowHz, "%.1f", 0.1);
    AppendField(line, m.HighHz, "%.1f", 0.1);
    AppendField(line, m.LowDevPct, "%+.2f", 0.01);
    AppendField(line, m.HighDevPct, "%+.2f", 0.01);
    AppendField(line, m.LowDbfs, "%.1f", 0.1);
    AppendField(line, m.HighDbfs, "%.1f", 0.1);
    AppendField(line, m.TwistDb, "%+.1f", 0.1);
    return line;
}

void TMeasureOutput::Begin() {
    Out.Write(MeasureHeader() + "\n");
    Out.Flush();
}

void TMeasureOutput::KeyMeasured(const TKeyMeasurement &measured) {
    Out.Write(MeasureLine(measured) + "\n");
}
