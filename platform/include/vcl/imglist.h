// Image lists: a row of equally sized pictures, drawn onto a canvas by index. A picture is
// Width x Height pixels of 0xAARRGGBB, row by row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
  // EInvalidOperation. Every change of the pictures (these calls, Add, Delete, Clear,
  // SetImageData) is refused with EInvalidOperation while the list keeps data it could not
  // decode (StreamError), except Clear, which drops that data too.
  void SetWidth(int width);
  void SetHeight(int height);
  int Count() const noexcept { return static_cast<int>(FImages.size()); }

  // Appends a picture and gives its index; the pixels must number Width x Height, else
  // EInvalidOperation and nothing is added.
  int Add(std::span<const std::uint32_t> pixels);
  // Appends a picture of one colour.
  int AddFilled(std::uint32_t argb);
  void Delete(int index);
  void Clear() noexcept;
  // The pixels of a picture; EInvalidOperation for an index out of range.
  const std::vector<std::uint32_t>& Image(int index) const;

  // Every picture as hex text: 8 hex digits AARRGGBB per pixel, row by row, pictures one
  // after another. Setting it replaces all pictures; text that is not hex, or whose length
  // is not a whole number of pictures, raises EReadError and leaves the list unchanged.
  // A list holding data it could not decode gives the one line of StreamError instead.
  std::string ImageData() const;
  void SetImageData(const std::string& data);

  // The pictures as a form file's binary data holds them, in any of the layouts the
  // platform reads (its own "ILS1" strip, the common-controls image-list stream, and the
  // "Li" and "Lz" pixel layouts). The data is kept: WriteStream gives it back unchanged
  // while the pictures are as it made them, and after a change encodes them in the same
  // layout (a list that read none writes the "ILS1" strip; no pictures, no data). Data it
  // cannot decode leaves the list without pictures and is kept as it is, StreamError saying
  // why in one line; it never raises.
  void ReadStream(std::string_view bytes);
  std::string WriteStream() const;
  const std::string& StreamError() const noexcept { return FStreamError; }

  // Draws picture `index` at (x, y) with overlay picture `overlay` (0: none) on top. An
  // index outside the list draws nothing, as the platform's drawing call fails quietly.
  void DrawOverlay(TCanvas* canvas, int x, int y, int index, int overlay, bool enabled = true);
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);

 protected:
  // Paints one picture; every drawing routine ends here.
  virtual void DoDraw(int index, TCanvas* canvas, int x, int y, int overlay, bool enabled);

 private:
  // Counts every change of the pictures.
  void Changing();

  int FWidth = 16;
  int FHeight = 16;
  std::vector<std::vector<std::uint32_t>> FImages;
  std::uint64_t FRevision = 0;
  std::string FStream;  // the data last read
  std::uint64_t FStreamRevision = 0;
  std::string FStreamError;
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
