// Unit CVCommonWizardHelpers, its property editor: TCommonImageIndexProperty edits an
// image index (TCommonImageIndexInteger) in the Object Inspector, listing and drawing the
// pictures of the image list it finds through the selection and its owners.
#pragma once

#include <string>

#include "design/propedit.h"
#include "design/vcleditors.h"
#include "rtl/classes.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

// Reaches TPersistent's protected GetOwner on any persistent object, through a member
// pointer named in this class: no object is ever treated as a TPersistentHack.
class PACKAGE_API TPersistentHack : public TPersistent {
 public:
  using TPersistent::GetOwner;
};

// Keeps nothing between calls: every operation looks the image list up again through the
// selection, the owner chains and the type information, so a change of an image-list
// property, of the selection or of an owner shows at the next call.
class PACKAGE_API TCommonImageIndexProperty
    : public TImplements<TIntegerProperty, ICustomPropertyListDrawing, ICustomPropertyDrawing> {
  DECLARE_CLASS(TCommonImageIndexProperty, TIntegerProperty)

 public:
  using inherited::SetValue;
  TCommonImageIndexProperty() = default;
  ~TCommonImageIndexProperty() override;

  // paValueList, paMultiSelect, paRevertable (137).
  TPropertyAttributes GetAttributes() override;
  // The value of the first selected object as signed decimal text.
  std::string GetValue() override;
  // "0" .. Count - 1 of the selection's image list; nothing without one.
  void GetValues(const TGetStrProc& proc) override;
  // Any number StrToInt accepts is stored into every selected object as it is (no check
  // against the image count). When the conversion or the write raises, the text goes to
  // TIntegerProperty's SetValue, whose errors reach the caller.
  void SetValue(const std::string& value) override;

  // True when obj's class publishes a property of an image-list class: the first such
  // property's value (possibly null) is put into imageList. False, imageList untouched,
  // otherwise. Descendants replace it to change how every other operation finds the list.
  virtual bool ExtractImageList(TPersistent* obj, TCustomImageList*& imageList);

  // The image list of selected object `index`: the first object of the chain of owners,
  // starting with the object itself, that declares an image-list property decides; null
  // when the chain ends without one.
  TCustomImageList* GetImageListAt(int index);
  // The image list every selected object that has one shares: the first one found, when
  // every later object yields the same; null otherwise.
  TCustomImageList* GetImageList();

  // ICustomPropertyListDrawing
  void ListMeasureWidth(const std::string& value, TCanvas* canvas, int& width) final;
  void ListMeasureHeight(const std::string& value, TCanvas* canvas, int& height) final;
  // The picture of the entry's index in a cell of the list's width + 4 filled with the
  // brush, then the text beside it. Text that is not an index, a negative index or no
  // image list draw the text over the whole rectangle. A failure while drawing the picture
  // still draws the text, then passes on.
  void ListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect,
                     bool selected) final;

  // ICustomPropertyDrawing
  void PropDrawName(TCanvas* canvas, const TRect& rect, bool selected) final;
  // Picture and text as a selected drop-down entry when the selected objects agree on the
  // value and share an image list at most 16 pixels high; the default cell otherwise.
  void PropDrawValue(TCanvas* canvas, const TRect& rect, bool selected) final;
};
