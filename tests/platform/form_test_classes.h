// Components with a published property of every kind the form files store, for the
// writer's and the design session's tests.
#pragma once

#include <memory>
#include <string>

#include "rtl/classes.h"
#include "rtl/collections.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"
#include "vcl/streaming.h"

enum TSampleOption { soOne, soTwo, soThree };
// The names follow the order of the enumerators and are the words a written set shows, as in
// [soOne, soThree].
DECLARE_ENUM_TYPEINFO(TSampleOption, "soOne", "soTwo", "soThree");
using TSampleOptions = TSet<TSampleOption>;

class TSampleItem : public TCollectionItem {
  DECLARE_CLASS(TSampleItem, TCollectionItem)

 public:
  TSampleItem() = default;
  std::string Caption;
  int Number = 0;
};

class TSampleThing : public TComponent {
  DECLARE_CLASS(TSampleThing, TComponent)

 public:
  explicit TSampleThing(TComponent* owner = nullptr);
  ~TSampleThing() override;
  int Count = 0;
  std::int64_t Big = 0;
  TColor Color = clWindow;
  TAlign Align = alNone;
  bool Flag = false;
  TSampleOptions Options;
  // Starts non-empty so that an emptied set differs from the default and has to be written, as
  // Modes = []. Title starts with text for the same reason.
  TSampleOptions Modes{soTwo};
  std::string Caption;
  std::string Title = "Untitled";
  std::u16string Hint;
  // Created by the constructor and freed by the destructor, like Font and Items, so other code
  // must not free or replace it.
  TStringList* Lines;
  TComponent* Buddy = nullptr;
  TNotifyEvent OnClick;
  TFont* Font;
  TCollection* Items;
  std::string Blob;  // a binary property
};

class TSampleForm : public TForm {
  DECLARE_CLASS(TSampleForm, TForm)

 public:
  // The name set here becomes the root's header, object Form1: TSampleForm, and is what a
  // reference to the form is written as.
  TSampleForm() : TForm(nullptr, CreateNew) { SetName("Form1"); }
  void Clicked(TObject*) { ++Clicks; }
  int Clicks = 0;
};

// The deleter goes through TObject::Free, and components created with the form as their owner go
// with it, so tests do not free them.
inline std::unique_ptr<TSampleForm, void (*)(TSampleForm*)> NewSampleForm() {
  return {New<TSampleForm>(), [](TSampleForm* f) { TObject::Free(f); }};
}

// The text with each LF made CR LF.
inline std::string CRLF(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Expects text with bare LF: a CR already in front of an LF would be doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
