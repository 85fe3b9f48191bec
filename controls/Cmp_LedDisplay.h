// The LED bar-graph control: an integer shown as a row or column of equal LEDs in
// three colour zones, optionally framed. A Position write redraws only the LEDs
// that change between lit and dark.
#pragma once

#include "platform/toolkit/CustomControl.h"

#include <cstdint>

enum TLedDisplayOrientation : std::uint8_t { loHorizontal = 0, loVertical = 1 };

class TLedDisplay : public TCustomControl {
  public:
    // A vertical bar 30 x 200 with 11 LEDs (7, 3, 1), frames on, Spacing 2, Max 10, Position 0.
    explicit TLedDisplay(TComponent *owner);

    TLedDisplayOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TLedDisplayOrientation value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    int Position() const { return FPosition; }
    // Stores a changed value and redraws, at once, the LEDs that turn on or off with it.
    void SetPosition(int value);
    int BlockACount() const { return FBlockACount; }
    // Counts below 1 are stored as 1; the comparison is made with the value written.
    void SetBlockACount(int value);
    int BlockBCount() const { return FBlockBCount; }
    void SetBlockBCount(int value);
    int BlockCCount() const { return FBlockCCount; }
    void SetBlockCCount(int value);
    TColor ActiveColor1() const { return FActiveColor1; }
    // Colour writes always redraw the LEDs.
    void SetActiveColor1(TColor value);
    TColor ActiveColor2() const { return FActiveColor2; }
    void SetActiveColor2(TColor value);
    TColor ActiveColor3() const { return FActiveColor3; }
    void SetActiveColor3(TColor value);
    TColor DeadColor1() const { return FDeadColor1; }
    void SetDeadColor1(TColor value);
    TColor DeadColor2() const { return FDeadColor2; }
    void SetDeadColor2(TColor value);
    TColor DeadColor3() const { return FDeadColor3; }
    void SetDeadColor3(TColor value);

    // Fills every LED in its lit or dark colour, straight onto the canvas.
    void PaintLEDs();
    // The rectangle of cell n (0 at the low end), in canvas pixels.
    TRect Cell(int n) const;

  protected:
    // The frames (when Ctl3D), then the LEDs.
    void Paint() override;

  private:
    int LedCount() const { return FBlockACount + FBlockBCount + FBlockCCount; }
    void SetCount(int &count, int value);
    int Lit() const;                   // LEDs Position lights, 0 to LedCount()
    void PaintRange(int from, int to); // fills LEDs from to to - 1 in their colours

    TLedDisplayOrientation FOrientation; // row from the left or column from the bottom
    bool FCtl3D;                         // sunken frame around every LED
    int FSpacing;                        // pixels after each cell that belong to no LED
    int FMax;                            // the value that lights every LED
    int FPosition;                       // the value shown
    int FBlockACount;                    // LEDs in zone 1, from the low end
    int FBlockBCount;                    // LEDs in zone 2
    int FBlockCCount;                    // LEDs in zone 3, at the high end
    TColor FActiveColor1;                // lit LED, zone 1
    TColor FActiveColor2;                // lit LED, zone 2
    TColor FActiveColor3;                // lit LED, zone 3
    TColor FDeadColor1;                  // dark LED, zone 1
    TColor FDeadColor2;                  // dark LED, zone 2
    TColor FDeadColor3;                  // dark LED, zone 3
    int FLitShown = -1;                  // LEDs lit on the canvas; -1 before the first paint
};
