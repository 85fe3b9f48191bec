#!/bin/bash
# Recorded human speech for false keys: every prompt of Debian's asterisk-core-sounds-en-wav and
# -fr-wav (about 49 minutes, a woman's voice in each language) but the tone files and the prompt
# talk-down.sh mixes under its keys, joined at 8 kHz; then as DIR/prompts.raw (48 kHz mono s16le),
# and sent through GSM 06.10 and AMR-NB 4.75 kbit/s as DIR/prompts-gsm.raw and
# DIR/prompts-amr475.raw. The packages are installed here when missing and run as root. Measure:
#   bench/false-keys/prompts.sh DIR && bench/false-keys/measure.sh DIR/prompts*.raw
set -euo pipefail
out=${1:-prompts-material}; mkdir -p "$out"
sounds=/usr/share/asterisk/sounds
voices="en_US_f_Allison fr_CA_f_June"
if [ ! -d $sounds/en_US_f_Allison ] || [ ! -d $sounds/fr_CA_f_June ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "prompts: needs asterisk-core-sounds-en-wav and asterisk-core-sounds-fr-wav (apt-get install as root)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    asterisk-core-sounds-en-wav asterisk-core-sounds-fr-wav >/dev/null
fi
parts=()
for voice in $voices; do
  while IFS= read -r f; do parts+=("$f"); done < <(find $sounds/$voice -name '*.wav' |
    grep -vE '2tone|beep|demo-instruct' | LC_ALL=C sort)
done
sox "${parts[@]}" -r 8000 -c 1 -b 16 "$out/phone.wav"
sox "$out/phone.wav" -r 48000 -b 16 -e signed -t raw "$out/prompts.raw"
sox "$out/phone.wav" "$out/c.gsm" && sox "$out/c.gsm" -r 48000 -b 16 -e signed -t raw "$out/prompts-gsm.raw"
sox "$out/phone.wav" -C 0 "$out/c.amr-nb" &&
  sox "$out/c.amr-nb" -r 48000 -b 16 -e signed -t raw "$out/prompts-amr475.raw"
rm -f "$out/c.gsm" "$out/c.amr-nb"
echo "prompts: ${#parts[@]} recordings, $(soxi -d "$out/phone.wav")"
