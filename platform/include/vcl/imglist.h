// Image lists: a row of equally sized pictures, drawn onto a canvas by index. A picture is
// Width x Height pixels of 0xAARRGGBB, row by row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "vcl/graphics.h"

class PLATFORM_API TCustomImageList : public TComponent {
  DECLARE_CLASS(TCustomImageList, TComponent)

 public:
  TCustomImageList() = default;
  explicit TCustomImageList(TComponent* owner) : TComponent(owner) {}
  ~TCustomImageList() override;

  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  // Changing the size drops every picture (they no longer fit). A size below 1 raises
  // EInvalidOperation.
  void SetWidth(int width);
  void SetHeight(int height);
  int Count() const noexcept { return static_cast<int>(FImages.size()); }

  // Appends a picture and gives its index; the pixels must number Width x Height, else
  // EInvalidOperation and nothing is added.
  int Add(std::span<const std::uint32_t> pixels);
  // Appends a picture of one colour.
  int AddFilled(std::uint32_t argb);
  void Delete(int index);
  void Clear() noexcept { FImages.clear(); }
  // The pixels of a picture; EInvalidOperation for an index out of range.
  const std::vector<std::uint32_t>& Image(int index) const;

  // Every picture as hex text: 8 hex digits AARRGGBB per pixel, row by row, pictures one
  // after another. Setting it replaces all pictures; text that is not hex, or whose length
  // is not a whole number of pictures, raises EReadError and leaves the list unchanged.
  std::string ImageData() const;
  void SetImageData(const std::string& data);

  // Draws picture `index` at (x, y) with overlay picture `overlay` (0: none) on top. An
  // index outside the list draws nothing, as the platform's drawing call fails quietly.
  void DrawOverlay(TCanvas* canvas, int x, int y, int index, int overlay, bool enabled = true);
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);

 protected:
  // Paints one picture; every drawing routine ends here.
  virtual void DoDraw(int index, TCanvas* canvas, int x, int y, int overlay, bool enabled);

 private:
  int FWidth = 16;
  int FHeight = 16;
  std::vector<std::vector<std::uint32_t>> FImages;
};

// The image list of the component palette: publishes its size and pictures so a form file
// carries them.
class PLATFORM_API TImageList : public TCustomImageList {
  DECLARE_CLASS(TImageList, TCustomImageList)

 public:
  TImageList() = default;
  explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
  ~TImageList() override;
};
