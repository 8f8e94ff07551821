// Geometry types shared by the visual components and the drawing routines.
#pragma once

// Holds integer positions and rectangles stored as four edges, all zero by default and compared
// member by member.
struct TPoint {
  int X = 0;
  int Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  // The edges are neither ordered nor clamped, so Left 10 with Right 4 gives -6.
  constexpr int Width() const noexcept { return Right - Left; }
  constexpr int Height() const noexcept { return Bottom - Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) noexcept {
  return TRect{left, top, right, bottom};
}
constexpr TPoint Point(int x, int y) noexcept {
  return TPoint{x, y};
}
