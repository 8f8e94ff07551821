#include "vcl/comctrls.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

namespace {
const TPropInfo kListColumnProps[] = {
    Published<&TListColumn::Caption, &TListColumn::SetCaption>("Caption"),
    Published<&TListColumn::Width, &TListColumn::SetWidth>("Width"),
};
const TPropInfo kListViewProps[] = {
    Published<&TListView::Columns>("Columns"),
    Published<&TControl::Font>("Font"),
    Published<&TListView::HideSelection, &TListView::SetHideSelection>("HideSelection"),
    Published<&TListView::MultiSelect, &TListView::SetMultiSelect>("MultiSelect"),
    Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont"),
    Published<&TListView::ReadOnly, &TListView::SetReadOnly>("ReadOnly"),
    Published<&TListView::RowSelect, &TListView::SetRowSelect>("RowSelect"),
    Published<&TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders>("ShowColumnHeaders"),
    Published<&TListView::ViewStyle, &TListView::SetViewStyle>("ViewStyle"),
    Published<&TListView::OnChange, &TListView::OnChange>("OnChange"),
};
const TPropInfo kToolButtonProps[] = {
    Published<&TToolButton::Action, &TToolButton::SetAction>("Action"),
    Published<&TToolButton::Caption, &TToolButton::SetCaption>("Caption"),
    Published<&TToolButton::ImageIndex, &TToolButton::SetImageIndex>("ImageIndex"),
    Published<&TToolButton::Style, &TToolButton::SetStyle>("Style"),
    Published<&TToolButton::OnClick, &TToolButton::OnClick>("OnClick"),
};
const TPropInfo kToolBarProps[] = {
    Published<&TToolBar::AutoSize, &TToolBar::SetAutoSize>("AutoSize"),
    Published<&TToolBar::Flat, &TToolBar::SetFlat>("Flat"),
    Published<&TControl::Font>("Font"),
    Published<&TToolBar::Images, &TToolBar::SetImages>("Images"),
    Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont"),
    Published<&TToolBar::ShowCaptions, &TToolBar::SetShowCaptions>("ShowCaptions"),
};
const TPropInfo kStatusPanelProps[] = {
    Published<&TStatusPanel::Text, &TStatusPanel::SetText>("Text"),
    Published<&TStatusPanel::Width, &TStatusPanel::SetWidth>("Width"),
};
const TPropInfo kStatusBarProps[] = {
    Published<&TControl::Font>("Font"),
    Published<&TStatusBar::Panels>("Panels"),
    Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont"),
    Published<&TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel>("SimplePanel"),
    Published<&TStatusBar::SimpleText, &TStatusBar::SetSimpleText>("SimpleText"),
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TListColumn, kListColumnProps);
IMPLEMENT_CLASS(TListColumns);
IMPLEMENT_CLASS(TListItem);
IMPLEMENT_CLASS(TListItems);
IMPLEMENT_CLASS_PROPS(TListView, kListViewProps);
IMPLEMENT_CLASS_PROPS(TToolButton, kToolButtonProps);
IMPLEMENT_CLASS_PROPS(TToolBar, kToolBarProps);
IMPLEMENT_CLASS_PROPS(TStatusPanel, kStatusPanelProps);
IMPLEMENT_CLASS(TStatusPanels);
IMPLEMENT_CLASS_PROPS(TStatusBar, kStatusBarProps);

// --- columns ---------------------------------------------------------------------------

TListColumn::~TListColumn() = default;

std::string TListColumn::GetDisplayName() {
  return FCaption.empty() ? ClassName() : FCaption;
}

TListColumns::TListColumns(TListView* owner)
    : TCollection(owner, TCollectionItemClass::Of<TListColumn>()) {}

TListColumns::~TListColumns() = default;

// --- rows ------------------------------------------------------------------------------

TListItem::~TListItem() = default;
static_assert(sizeof(TListItem) == 64 && alignof(TListItem) == 64);

void TListItem::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  if (InList()) FOwner->Changed(this, ctText);
}

void TListItem::SetCaption(std::string&& caption) {
  if (caption == FCaption) return;
  FCaption = std::move(caption);
  if (InList()) FOwner->Changed(this, ctText);
}

namespace {
// A character as 8-bit text: past 8 bits it reads as '?'.
constexpr char Narrow(char16_t c) noexcept {
  return c < 256 ? static_cast<char>(c) : '?';
}

// Captions are compared and narrowed eight characters at once, in vector registers.
using Wide8 = std::uint16_t __attribute__((vector_size(16)));
using Byte8 = std::uint8_t __attribute__((vector_size(8)));
using Long2 = std::uint64_t __attribute__((vector_size(16)));

Wide8 LoadWide8(const char16_t* wide) noexcept {
  Wide8 v;
  std::memcpy(&v, wide, sizeof v);
  return v;
}

std::uint64_t Load8(const char* text) noexcept {
  std::uint64_t v;
  std::memcpy(&v, text, sizeof v);
  return v;
}

void Store8(char* text, std::uint64_t v) noexcept {
  std::memcpy(text, &v, sizeof v);
}

// The bits in which eight wide characters differ from the eight 8-bit ones widened.
Long2 WidenedDiffers8(const char16_t* wide, const char* text) noexcept {
  Byte8 bytes;
  std::memcpy(&bytes, text, sizeof bytes);
  return reinterpret_cast<Long2>(LoadWide8(wide) ^ __builtin_convertvector(bytes, Wide8));
}

// Eight wide characters as 8-bit text (as Narrow), in the order they lie in memory.
std::uint64_t Narrow8(const char16_t* wide) noexcept {
  const Wide8 v = LoadWide8(wide);
  const Wide8 past = reinterpret_cast<Wide8>(v > 255);
  const Wide8 marks = {'?', '?', '?', '?', '?', '?', '?', '?'};
  const Byte8 narrowed = __builtin_convertvector((v & ~past) | (marks & past), Byte8);
  std::uint64_t bits;
  std::memcpy(&bits, &narrowed, sizeof bits);
  return bits;
}

// Whether the n wide characters read as the n 8-bit ones when each 8-bit character, widened,
// is its wide one (else a wide character past 8 bits may still read as a '?' of the text).
// From eight characters on in blocks of eight, the last overlapping the one before instead of
// a tail one by one, apart so that the short comparison stays short.
[[gnu::noinline]] bool SameLongText(const char16_t* wide, const char* text,
                                    std::size_t n) noexcept {
  Long2 differ = {0, 0};
  for (std::size_t at = 0; at + 8 < n; at += 8) differ |= WidenedDiffers8(wide + at, text + at);
  differ |= WidenedDiffers8(wide + n - 8, text + n - 8);
  return (differ[0] | differ[1]) == 0;
}

bool SameWidened(const char16_t* wide, const char* text, std::size_t n) noexcept {
  if (n >= 8) return SameLongText(wide, text, n);
  char16_t differ = 0;
  for (std::size_t i = 0; i < n; ++i) differ |= wide[i] ^ static_cast<unsigned char>(text[i]);
  return differ == 0;
}

// The n wide characters (eight or more) as 8-bit text into text, each narrowed once.
void NarrowInto(char* text, const char16_t* wide, std::size_t n, std::size_t from) noexcept {
  for (std::size_t at = from; at + 8 < n; at += 8) Store8(text + at, Narrow8(wide + at));
  Store8(text + n - 8, Narrow8(wide + n - 8));
}

// The wide text as 8-bit text into text, each character narrowed once; returns whether text
// changed (a text of the same length that differs widened may still read the same, through a
// '?'). Apart from the comparison, which then stays short (a refill that finds most captions
// the same ends there).
[[gnu::noinline]] bool AssignNarrowed(std::string& text, std::u16string_view wide) {
  const std::size_t n = wide.size();
  const char16_t* w = wide.data();
  if (n != text.size()) {
    if (n >= 8 && n <= 16) {
      // Narrowed on the stack and copied in: a caption of another length costs no filling
      // first.
      char block[16];
      Store8(block, Narrow8(w));
      Store8(block + n - 8, Narrow8(w + n - 8));
      text.assign(block, n);
      return true;
    }
    text.resize(n);
    if (n >= 8)
      NarrowInto(text.data(), w, n, 0);
    else
      std::transform(w, w + n, text.data(), Narrow);
    return true;
  }
  char* t = text.data();
  if (n >= 8) {
    // The blocks that read the same are skipped; from the first that differs on it is written.
    std::size_t at = 0;
    while (at + 8 < n && Narrow8(w + at) == Load8(t + at)) at += 8;
    if (at + 8 >= n) {
      const std::uint64_t last = Narrow8(w + n - 8);
      if (last == Load8(t + n - 8)) return false;
      Store8(t + n - 8, last);
      return true;
    }
    NarrowInto(t, w, n, at);
    return true;
  }
  char block[8];
  char differ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    block[i] = Narrow(w[i]);
    differ = static_cast<char>(differ | (block[i] ^ t[i]));
  }
  if (differ == 0) return false;
  std::memcpy(t, block, n);
  return true;
}
}  // namespace

void TListItem::SetCaptionWide(std::u16string_view caption) {
  const std::size_t n = caption.size();
  if (n == FCaption.size() && n >= 8 && n <= 16) {
    // The common caption: two blocks of eight, the second overlapping the first, narrowed
    // once and compared as they are (the exact comparison), written only when they differ.
    const char16_t* wide = caption.data();
    char* text = FCaption.data();
    const std::uint64_t first = Narrow8(wide);
    const std::uint64_t last = Narrow8(wide + n - 8);
    if (((first ^ Load8(text)) | (last ^ Load8(text + n - 8))) == 0) return;
    Store8(text, first);
    Store8(text + n - 8, last);
  } else {
    if (n == FCaption.size() && SameWidened(caption.data(), FCaption.data(), n)) return;
    if (!AssignNarrowed(FCaption, caption)) return;
  }
  if (InList()) FOwner->Changed(this, ctText);
}

void TListItem::SetImageIndex(int index) {
  if (index == FImageIndex) return;
  FImageIndex = index;
  if (InList()) FOwner->Changed(this, ctImage);
}

void TListItem::SetSelected(bool selected) {
  // A spare row stays unselected: the list's selection count covers its rows only.
  if (selected == Selected() || !InList()) return;
  TListView* view = FOwner->FOwner;
  if (selected && view && !view->MultiSelect())
    if (TListItem* other = view->Selected()) other->SetSelected(false);
  FSelMark = selected ? FOwner->FSelMark : 0;
  if (view) view->FSelCount += selected ? 1 : -1;
  FOwner->Changed(this, ctState);
}

TPersistent* TListItem::GetOwner() {
  return Owner();
}

TListItems::~TListItems() = default;

void TListItems::Drop() noexcept {
  FCount = 0;
  if (FOwner) FOwner->FSelCount = 0;
}

void TListItems::NewSelMark() noexcept {
  if (++FSelMark != 0) return;
  // Once in 2^32 deselections the marks start again, every row made unmarked first.
  for (TListItem* row : FRows) row->FSelMark = 0;
  FSelMark = 1;
}

void TListItems::Grow() {
  auto block = std::make_unique<TListItem[]>(kBlockRows);
  const std::size_t rows = FRows.size() + kBlockRows;
  if (FRows.capacity() < rows) FRows.reserve(std::max(rows, 2 * FRows.capacity()));
  FBlocks.push_back(std::move(block));
  TListItem* first = FBlocks.back().get();
  for (std::size_t i = 0; i < kBlockRows; ++i) {
    first[i].FOwner = this;
    first[i].FIndex = static_cast<int>(FRows.size());
    FRows.push_back(first + i);
  }
}

void TListItems::OutOfRange(int index) {
  throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

TListItem* TListItems::Add() {
  // Room first, so a failing allocation leaves the rows as they were.
  if (static_cast<std::size_t>(FCount) == FRows.size()) Grow();
  const auto at = static_cast<std::size_t>(FCount);
  // A refill adds many rows in a row: the spare a few places on is asked for early.
  if (at + kLookAhead < FRows.size()) PrefetchRow(FRows[at + kLookAhead]);
  TListItem* item = FRows[at];
  item->FCaption.clear();
  item->FImageIndex = -1;
  item->FSelMark = 0;
  ++FCount;
  if (FOwner && FUpdateCount == 0) FOwner->Invalidate();
  return item;
}

void TListItems::Delete(int index) {
  TListItem* item = Item(index);
  item->SetSelected(false);
  // The row moves behind the rows in use; the rows after it move up one place.
  auto first = FRows.begin() + index;
  std::rotate(first, first + 1, FRows.begin() + FCount);
  for (int i = index; i < FCount; ++i) FRows[static_cast<std::size_t>(i)]->FIndex = i;
  --FCount;
  if (FOwner && FUpdateCount == 0) FOwner->Invalidate();
}

void TListItems::Clear() {
  if (FOwner && FOwner->FSelCount > 0) FOwner->SetAllSelected(false);
  Drop();
  if (FOwner && FUpdateCount == 0) FOwner->Invalidate();
}

void TListItems::Truncate(int count) {
  if (count < 0) count = 0;
  if (count >= FCount) return;
  // The rows that go are spares (unselected however marked, and unmarked when added again);
  // only a selection among them is counted.
  int deselected = 0;
  if (FOwner && FOwner->FSelCount > 0)
    for (int i = count; i < FCount; ++i) {
      TListItem* item = FRows[static_cast<std::size_t>(i)];
      if (item->FSelMark == FSelMark) ++deselected;
      item->FSelMark = 0;
    }
  FCount = count;
  if (!FOwner) return;
  FOwner->FSelCount -= deselected;
  if (FUpdateCount == 0) FOwner->Invalidate();
  if (deselected > 0) FOwner->Change(nullptr, ctState);
}

void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner) FOwner->Invalidate();
}

void TListItems::Changed(TListItem* item, TItemChange change) {
  if (!FOwner) return;
  if (FUpdateCount == 0) FOwner->Invalidate();
  FOwner->Change(item, change);
}

TPersistent* TListItems::GetOwner() {
  return FOwner;
}

// --- the list view ---------------------------------------------------------------------

TListView::TListView(TComponent* owner)
    : TWinControl(owner),
      FItems(std::make_unique<TListItems>(this)),
      FColumns(std::make_unique<TListColumns>(this)) {
  SetBounds(0, 0, 250, 150);
}

TListView::~TListView() {
  // No notification while the list itself goes.
  FItems->Drop();
}

TListItem* TListView::Selected() const {
  if (FSelCount == 0) return nullptr;
  for (int i = 0; i < FItems->FCount; ++i)
    if (TListItem* item = FItems->FRows[static_cast<std::size_t>(i)];
        item->FSelMark == FItems->FSelMark)
      return item;
  return nullptr;
}

void TListView::SetSelected(TListItem* item) {
  if (!item) {
    ClearSelection();
    return;
  }
  if (FSelCount > 0 && !(FSelCount == 1 && item->Selected())) ClearSelection();
  item->SetSelected(true);
}

void TListView::SetAllSelected(bool selected) {
  // Deselecting every row takes a new mark and touches none of them.
  if (selected)
    for (int i = 0; i < FItems->FCount; ++i)
      FItems->FRows[static_cast<std::size_t>(i)]->FSelMark = FItems->FSelMark;
  else
    FItems->NewSelMark();
  FSelCount = selected ? FItems->Count() : 0;
  if (FItems->FUpdateCount == 0) Invalidate();
  Change(nullptr, ctState);
}

void TListView::SelectAll() {
  if (!FMultiSelect) throw EInvalidOperation("Cannot select every row of a single-selection list");
  if (FSelCount == FItems->Count()) return;
  SetAllSelected(true);
}

void TListView::ClearSelection() {
  if (FSelCount == 0) return;
  SetAllSelected(false);
}

void TListView::SelectRows(const std::vector<int>& rows) {
  const int count = FItems->Count();
  for (int row : rows)
    if (row < 0 || row >= count)
      throw EListError("List index out of bounds (" + IntToStr(row) + ")");
  if (rows.size() > 1 && !FMultiSelect)
    throw EInvalidOperation("Cannot select several rows of a single-selection list");
  FItems->NewSelMark();
  int selected = 0;
  constexpr std::size_t ahead = TListItems::kLookAhead;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // The rows a few places on among those asked for are fetched early: after other work
    // they are seldom in the cache, and they need not lie in the order they are asked for.
    if (k + ahead < rows.size())
      TListItems::PrefetchRow(FItems->FRows[static_cast<std::size_t>(rows[k + ahead])]);
    TListItem* item = FItems->FRows[static_cast<std::size_t>(rows[k])];
    if (item->FSelMark != FItems->FSelMark) ++selected;
    item->FSelMark = FItems->FSelMark;
  }
  FSelCount = selected;
  if (FItems->FUpdateCount == 0) Invalidate();
  Change(nullptr, ctState);
}

int TListView::ClientWidth() const {
  return static_cast<int>(std::max<std::int64_t>(std::int64_t{Width()} - 4, 0));
}

int TListView::ClientHeight() const {
  return static_cast<int>(std::max<std::int64_t>(std::int64_t{Height()} - 4, 0));
}

void TListView::DestroyHandle() {
  if (HandleAllocated()) FItems->Clear();
  TWinControl::DestroyHandle();
}

void TListView::Change(TListItem* item, TItemChange change) {
  OnChange(this, item, change);
}

// --- tool bar --------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* owner) : TControl(owner) {
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() = default;

std::string TToolButton::Caption() const {
  return Action() ? Action()->Caption() : FCaption;
}

int TToolButton::ImageIndex() const {
  return Action() ? Action()->ImageIndex() : FImageIndex;
}

bool TToolButton::Enabled() const {
  return Action() ? Action()->Enabled() : TControl::Enabled();
}

void TToolButton::Click() {
  if (!Enabled() || IsSeparator()) return;
  if (Action())
    Action()->Execute();
  else
    OnClick(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
  TControl::Notification(component, operation);
  if (operation == opRemove) FLink.Drop(this, component);
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  SetAlign(alTop);
  SetBounds(0, 0, 150, 29);
}

TToolBar::~TToolBar() = default;

void TToolBar::SetImages(TCustomImageList* images) {
  FImages = images;
  if (images) images->FreeNotification(this);
}

std::vector<TToolButton*> TToolBar::OrderedButtons() const {
  std::vector<TToolButton*> out;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* b = ObjectAs<TToolButton>(Controls(i))) out.push_back(b);
  std::stable_sort(out.begin(), out.end(),
                   [](TToolButton* a, TToolButton* b) { return a->Left() < b->Left(); });
  return out;
}

int TToolBar::ButtonCount() const {
  return static_cast<int>(OrderedButtons().size());
}

TToolButton* TToolBar::Buttons(int index) const {
  auto buttons = OrderedButtons();
  if (index < 0 || index >= static_cast<int>(buttons.size()))
    throw EListError("Button index out of bounds (" + IntToStr(index) + ")");
  return buttons[static_cast<std::size_t>(index)];
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == FImages) FImages = nullptr;
}

// --- status bar ------------------------------------------------------------------------

TStatusPanel::~TStatusPanel() = default;

std::string TStatusPanel::GetDisplayName() {
  return FText.empty() ? ClassName() : FText;
}

TStatusPanels::TStatusPanels(TStatusBar* owner)
    : TCollection(owner, TCollectionItemClass::Of<TStatusPanel>()) {}

TStatusPanels::~TStatusPanels() = default;

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), FPanels(std::make_unique<TStatusPanels>(this)) {
  SetAlign(alBottom);
  SetBounds(0, 0, 150, 19);
}

TStatusBar::~TStatusBar() = default;
