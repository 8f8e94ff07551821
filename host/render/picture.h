// Pictures of what was drawn on the platform's recording canvas: a scene copies the
// canvas's calls at once, with the pictures of the image lists they name (so those need to
// live only until then), and a picture plays them with cairo as PNG pixels or as SVG vector
// drawing.
//
// Drawing follows the platform's rules as a Windows device context would: a rectangle is
// outlined with the pen inside its bounds and filled with the brush, a line leaves out its
// last pixel, text is opaque (TextOut fills the text's cell, TextRect its rectangle, with
// the brush) and TextRect clips to its rectangle. System colours are those of the classic
// Windows scheme. Text is set in DejaVu Sans (the file of fonts-dejavu-core, not whatever a
// font lookup finds) and fits the box the canvas measured for it: when the font's natural
// width is larger, the text is narrowed to that width.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/types.h"
#include "vcl/graphics.h"

namespace host::render {

struct PictureData;

class Picture {
 public:
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  // The picture as a PNG file's bytes (32-bit RGBA), `scale` device pixels to a pixel (for
  // high-density screens; pictures of image lists are enlarged pixel for pixel). A scale
  // outside 1 to 8 raises std::invalid_argument.
  std::string Png(int scale = 1) const;
  // The picture as an SVG document.
  std::string Svg() const;

 private:
  friend class Scene;
  explicit Picture(std::shared_ptr<const PictureData> data);
  std::shared_ptr<const PictureData> FData;
  int FWidth = 0;
  int FHeight = 0;
};

// A picture under construction: canvases added to it one after another, each placed
// with its (0, 0) at an origin and clipped to a rectangle (in picture coordinates).
class Scene {
 public:
  // A width or height below 1, or above 16384, raises std::invalid_argument.
  Scene(int width, int height, TColor background = clNone);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  // Copies every call of the canvas. The image lists that its Image calls name must still
  // live; an Image call whose list has no such picture (or one of another size) draws
  // nothing, as the platform's drawing would.
  void Add(const TCanvas& canvas, TPoint origin = {}, std::optional<TRect> clip = {});
  // Paints pixels (0xAARRGGBB, row by row) with their top-left corner at origin; a vector
  // of another size than width x height raises std::invalid_argument.
  void AddPixels(const std::vector<std::uint32_t>& argb, int width, int height, TPoint origin);
  // The picture; the scene is empty afterwards and takes no more calls.
  Picture Finish();

 private:
  struct State;
  std::unique_ptr<State> FState;
  int FWidth;
  int FHeight;
};

// The calls of one canvas as a picture of the given size, on a transparent background.
Picture RenderCanvas(const TCanvas& canvas, int width, int height);

// A picture of pixels (0xAARRGGBB, row by row, width x height of them), pixel for pixel.
Picture RenderPixels(const std::vector<std::uint32_t>& argb, int width, int height);

// 0xRRGGBB of a colour: explicit colours as they are, system colours from the classic
// scheme; none for clNone. clDefault is given as `fallback`.
std::optional<std::uint32_t> ResolveColor(TColor color, TColor fallback = clWindow);

// The box in which the canvas measured a TextOut or TextRect call's text (its start, the
// width and height the canvas gives for the text in the call's font); empty for other
// calls.
TRect MeasuredTextBox(const TCanvasCall& call);

// Writes the picture as PNG, or as SVG when the file name ends in ".svg", through a
// temporary file in the same folder that then replaces the file; on failure the old file
// stays as it was and std::runtime_error names the file.
void WritePicture(const Picture& picture, const std::filesystem::path& file);

// The font file every text is set in.
std::filesystem::path FontFile();

}  // namespace host::render
