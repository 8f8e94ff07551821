// The form reader on arbitrary text, read strictly into a fresh root form. The platform's
// exceptions (EReadError, EClassNotFound, EPropertyError, ...) are its answer to bad input;
// anything else escaping, a crash, a leak or undefined behaviour is a finding, and so is a
// form read without an error whose saved file does not read back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/streaming.h"

namespace {

// A root with the published fields and methods the project's own form names, so its form
// file reads through to the end and the binding of references and events is reached.
class TFuzzForm : public TForm {
  DECLARE_CLASS(TFuzzForm, TForm)

 public:
  TFuzzForm() : TForm(nullptr, CreateNew) {}
  void FormClose(TObject*, TCloseAction&) {}
  void Clicked(TObject*) {}
  void ListView1Change(TObject*, TListItem*, TItemChange) {}
  void ListView1KeyDown(TObject*, std::uint16_t&, TShiftState) {}
  void ListView1KeyPress(TObject*, char&) {}
  TListView* ListView1 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TAction* ActionNewItem = nullptr;
};

const TPropInfo kFuzzFormProps[] = {
    Published<&TFuzzForm::ListView1, &TFuzzForm::ListView1>("ListView1"),
    Published<&TFuzzForm::ToolBar1, &TFuzzForm::ToolBar1>("ToolBar1"),
    Published<&TFuzzForm::ImageList1, &TFuzzForm::ImageList1>("ImageList1"),
    Published<&TFuzzForm::ActionNewItem, &TFuzzForm::ActionNewItem>("ActionNewItem"),
};
const TMethodEntry kFuzzFormMethods[] = {
    PublishedMethod<&TFuzzForm::FormClose>("FormClose"),
    PublishedMethod<&TFuzzForm::Clicked>("Clicked"),
    PublishedMethod<&TFuzzForm::Clicked>("ActionNewItemExecute"),
    PublishedMethod<&TFuzzForm::Clicked>("ListView1Resize"),
    PublishedMethod<&TFuzzForm::ListView1Change>("ListView1Change"),
    PublishedMethod<&TFuzzForm::ListView1KeyDown>("ListView1KeyDown"),
    PublishedMethod<&TFuzzForm::ListView1KeyPress>("ListView1KeyPress"),
};

}  // namespace

IMPLEMENT_CLASS_PROPS_METHODS(TFuzzForm, kFuzzFormProps, kFuzzFormMethods);

namespace {

using FormPtr = std::unique_ptr<TFuzzForm, void (*)(TFuzzForm*)>;

// The text read into a fresh form, or null when the reader refuses it.
FormPtr Read(std::string_view text) {
  FormPtr form{New<TFuzzForm>(), [](TFuzzForm* f) { TObject::Free(f); }};
  try {
    ReadComponentText(text, form.get());
  } catch (const Exception&) {
    return {nullptr, [](TFuzzForm*) {}};  // the form keeps nothing of it
  }
  return form;
}

[[noreturn]] void Finding(const char* what, const std::string& saved, const std::string& then) {
  std::fprintf(stderr, "%s\n--- saved\n%s\n--- then\n%s\n", what, saved.c_str(), then.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FormPtr form = Read({reinterpret_cast<const char*>(data), size});
  if (!form) return 0;
  const std::string saved = WriteComponentText(form.get());
  const FormPtr again = Read(saved);
  if (!again) Finding("the saved file does not read again", saved, "");
  const std::string resaved = WriteComponentText(again.get());
  if (resaved != saved) Finding("a second save changed the file", saved, resaved);
  return 0;
}
