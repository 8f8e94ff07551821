// Common controls: the list view in report style (columns, rows with captions and
// selection, change notifications), the tool bar with its buttons and the status bar with
// its panels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/collections.h"
#include "vcl/actnlist.h"
#include "vcl/controls.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"

class TListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
DECLARE_ENUM_TYPEINFO(TViewStyle, "vsIcon", "vsSmallIcon", "vsList", "vsReport");

// What changed in a row: its caption, its picture or its state (selection).
enum TItemChange { ctText, ctImage, ctState };
DECLARE_ENUM_TYPEINFO(TItemChange, "ctText", "ctImage", "ctState");

class TListItem;
// Sender, the row (null when every row changed at once), kind of change.
using TLVChangeEvent = TEvent<TObject*, TListItem*, TItemChange>;
DECLARE_EVENT_TYPEINFO(TLVChangeEvent, {false, "Sender", "TObject", "TObject *"},
                       {false, "Item", "TListItem", "TListItem *"},
                       {false, "Change", "TItemChange", "TItemChange"});

class PLATFORM_API TListColumn : public TCollectionItem {
  DECLARE_CLASS(TListColumn, TCollectionItem)

 public:
  TListColumn() = default;
  ~TListColumn() override;
  int Width() const noexcept { return FWidth; }
  void SetWidth(int width) { FWidth = width; }
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& caption) { FCaption = caption; }
  std::string GetDisplayName() override;

 private:
  int FWidth = 50;
  std::string FCaption;
};

class PLATFORM_API TListColumns : public TCollection {
  DECLARE_CLASS(TListColumns, TCollection)

 public:
  TListColumns() = default;
  explicit TListColumns(TListView* owner);
  ~TListColumns() override;
  TListColumn* Items(int index) const {
    return static_cast<TListColumn*>(TCollection::Items(index));
  }
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
};

// One row. Setting its caption or selection tells the list view, which raises OnChange.
// A row that went (Delete, Clear) is inert: no owner, index -1, not selected, and changing
// it tells no one.
//
// A row fills one cache line and starts on one: what a walk over the rows reads of each
// (owner, place, selection, caption) comes in one fetch.
class PLATFORM_API __attribute__((aligned(64))) TListItem : public TPersistent {
  DECLARE_CLASS(TListItem, TPersistent)

 public:
  TListItem() = default;
  ~TListItem() override;
  inline TListItems* Owner() const noexcept;
  inline int Index() const noexcept;
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& caption);
  void SetCaption(std::string&& caption);
  // The same for wide text, each character past 8 bits read as '?' (as WideToAnsi): compared
  // in place, and where it differs narrowed once into the row's text, without a string in
  // between.
  void SetCaptionWide(std::u16string_view caption);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int index);
  inline bool Selected() const noexcept;
  // Without MultiSelect, selecting a row first deselects the other one.
  void SetSelected(bool selected);

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TListItems;
  friend class TListView;
  inline bool InList() const noexcept;
  // The list that made the row; its place among the list's rows, in use or spare.
  TListItems* FOwner = nullptr;
  int FIndex = -1;
  // Selected while it equals the list's FSelMark (see there); 0 for a row never selected.
  std::uint32_t FSelMark = 0;
  std::string FCaption;
  int FImageIndex = -1;
};

// The rows of a list view. BeginUpdate/EndUpdate bracket many changes so the list
// repaints once when the outermost bracket closes; notifications still arrive inside it.
//
// Rows live in blocks that the list keeps for its lifetime. The list holds every row it
// made in one sequence: the first Count() are its rows, the rest spares for the next Add.
// A row that goes moves behind the rows in use, and Clear only counts them as spare, so a
// refill hands out the same rows in the same order: the rows lie side by side in memory and
// a walk over them reads it in one direction, and going costs nothing per row.
class PLATFORM_API TListItems : public TPersistent {
  DECLARE_CLASS(TListItems, TPersistent)

 public:
  TListItems() = default;
  explicit TListItems(TListView* owner) : FOwner(owner) {}
  ~TListItems() override;
  TListView* Owner() const noexcept { return FOwner; }
  int Count() const noexcept { return FCount; }
  // EListError for an index out of range.
  TListItem* Item(int index) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(FCount)) OutOfRange(index);
    // Walks over the rows go either way: the rows a few places ahead on both sides are
    // asked for early.
    const auto at = static_cast<std::size_t>(index);
    if (at + kLookAhead < FRows.size()) PrefetchRow(FRows[at + kLookAhead]);
    if (at >= kLookAhead) PrefetchRow(FRows[at - kLookAhead]);
    return FRows[at];
  }
  TListItem* operator[](int index) const { return Item(index); }
  TListItem* Add();
  // A selected row is deselected (and notified) before it goes.
  void Delete(int index);
  // Every row goes; when some were selected, one ctState notification for all rows comes
  // first.
  void Clear();
  // The rows from count on go (none for a count at or past Count()); when some of them were
  // selected, one ctState notification for all rows comes after. The rows before count stay
  // as they are, so a refill of as many rows rewrites only the captions that changed.
  void Truncate(int count);
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const noexcept { return FUpdateCount; }

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TListItem;
  friend class TListView;
  void Changed(TListItem* item, TItemChange change);
  [[noreturn]] static void OutOfRange(int index);
  static void PrefetchRow(const TListItem* row) noexcept;
  // Every row becomes spare, without a notification.
  void Drop() noexcept;
  // A new block of spare rows.
  void Grow();
  TListView* FOwner = nullptr;
  // Every row the list made: rows in use first, then spares; FRows[i]->FIndex == i.
  std::vector<TListItem*> FRows;
  int FCount = 0;
  static constexpr std::size_t kBlockRows = 256;
  static constexpr std::size_t kLookAhead = 64;
  std::vector<std::unique_ptr<TListItem[]>> FBlocks;
  int FUpdateCount = 0;
  // The mark of the selected rows: every row is deselected at once by taking a new mark,
  // without touching the rows (never 0, which no row selected carries).
  std::uint32_t FSelMark = 1;
  // A new mark: every row deselected.
  void NewSelMark() noexcept;
};

inline void TListItems::PrefetchRow(const TListItem* row) noexcept {
#if defined(__GNUC__)
  __builtin_prefetch(row);
#else
  (void)row;
#endif
}
inline bool TListItem::InList() const noexcept {
  return FOwner && FIndex < FOwner->FCount;
}
inline TListItems* TListItem::Owner() const noexcept {
  return InList() ? FOwner : nullptr;
}
inline int TListItem::Index() const noexcept {
  return InList() ? FIndex : -1;
}
inline bool TListItem::Selected() const noexcept {
  return InList() && FSelMark == FOwner->FSelMark;
}

class PLATFORM_API TListView : public TWinControl {
  DECLARE_CLASS(TListView, TWinControl)

 public:
  explicit TListView(TComponent* owner = nullptr);
  ~TListView() override;

  TListItems* Items() const noexcept { return FItems.get(); }
  TListColumns* Columns() const noexcept { return FColumns.get(); }
  TViewStyle ViewStyle() const noexcept { return FViewStyle; }
  void SetViewStyle(TViewStyle style) { FViewStyle = style; }
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool on) { FMultiSelect = on; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool on) { FReadOnly = on; }
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool on) { FHideSelection = on; }
  bool ShowColumnHeaders() const noexcept { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool on) { FShowColumnHeaders = on; }
  bool RowSelect() const noexcept { return FRowSelect; }
  void SetRowSelect(bool on) { FRowSelect = on; }

  // Number of selected rows.
  int SelCount() const noexcept { return FSelCount; }
  // The selected row with the lowest index, or null.
  TListItem* Selected() const;
  // Null deselects every row; a row is selected alone.
  void SetSelected(TListItem* item);
  // Selects (deselects) every row at once: one ctState notification with no row.
  void SelectAll();
  void ClearSelection();
  // Makes exactly the rows at these indexes selected, every other row deselected, at once:
  // one ctState notification with no row, as SelectAll. Several rows need a multi-select
  // list; an index outside the rows is an EListError and changes nothing.
  void SelectRows(const std::vector<int>& rows);

  // The client area lies inside a 2-pixel border.
  int ClientWidth() const override;
  int ClientHeight() const override;

  TLVChangeEvent OnChange;

  // Drops the rows (see TListItems::Clear).
  void DestroyHandle() override;

 protected:
  // Runs OnChange.
  virtual void Change(TListItem* item, TItemChange change);

 private:
  friend class TListItems;
  friend class TListItem;
  void SetAllSelected(bool selected);
  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  TViewStyle FViewStyle = vsIcon;
  bool FMultiSelect = false;
  bool FReadOnly = false;
  bool FHideSelection = true;
  bool FShowColumnHeaders = true;
  bool FRowSelect = false;
  int FSelCount = 0;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
DECLARE_ENUM_TYPEINFO(TToolButtonStyle, "tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator",
                      "tbsDivider");

class TToolBar;

class PLATFORM_API TToolButton : public TControl {
  DECLARE_CLASS(TToolButton, TControl)

 public:
  explicit TToolButton(TComponent* owner = nullptr);
  ~TToolButton() override;
  TToolButtonStyle Style() const noexcept { return FStyle; }
  void SetStyle(TToolButtonStyle style) { FStyle = style; }
  TCustomAction* Action() const noexcept { return FLink.Action(); }
  void SetAction(TCustomAction* action) { FLink.Set(this, action); }
  std::string Caption() const;
  void SetCaption(const std::string& caption) { FCaption = caption; }
  int ImageIndex() const;
  void SetImageIndex(int index) { FImageIndex = index; }
  bool Enabled() const override;
  bool IsSeparator() const noexcept { return FStyle == tbsSeparator || FStyle == tbsDivider; }
  // The user clicks the button: an enabled button executes its action, or runs OnClick.
  void Click();
  TNotifyEvent OnClick;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TToolButtonStyle FStyle = tbsButton;
  TActionLink FLink;
  std::string FCaption;
  int FImageIndex = -1;
};

class PLATFORM_API TToolBar : public TWinControl {
  DECLARE_CLASS(TToolBar, TWinControl)

 public:
  explicit TToolBar(TComponent* owner = nullptr);
  ~TToolBar() override;
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* images);
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool on) { FFlat = on; }
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool on) { FAutoSize = on; }
  bool ShowCaptions() const noexcept { return FShowCaptions; }
  void SetShowCaptions(bool on) { FShowCaptions = on; }
  // The buttons from left to right.
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::vector<TToolButton*> OrderedButtons() const;
  TCustomImageList* FImages = nullptr;
  bool FFlat = false;
  bool FAutoSize = false;
  bool FShowCaptions = false;
};

class PLATFORM_API TStatusPanel : public TCollectionItem {
  DECLARE_CLASS(TStatusPanel, TCollectionItem)

 public:
  TStatusPanel() = default;
  ~TStatusPanel() override;
  const std::string& Text() const noexcept { return FText; }
  void SetText(const std::string& text) { FText = text; }
  int Width() const noexcept { return FWidth; }
  void SetWidth(int width) { FWidth = width; }
  // Its text, or its class name when it has none.
  std::string GetDisplayName() override;

 private:
  std::string FText;
  int FWidth = 50;
};

class TStatusBar;

class PLATFORM_API TStatusPanels : public TCollection {
  DECLARE_CLASS(TStatusPanels, TCollection)

 public:
  TStatusPanels() = default;
  explicit TStatusPanels(TStatusBar* owner);
  ~TStatusPanels() override;
  TStatusPanel* Items(int index) const {
    return static_cast<TStatusPanel*>(TCollection::Items(index));
  }
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
};

class PLATFORM_API TStatusBar : public TWinControl {
  DECLARE_CLASS(TStatusBar, TWinControl)

 public:
  explicit TStatusBar(TComponent* owner = nullptr);
  ~TStatusBar() override;
  TStatusPanels* Panels() const noexcept { return FPanels.get(); }
  bool SimplePanel() const noexcept { return FSimplePanel; }
  void SetSimplePanel(bool on) { FSimplePanel = on; }
  const std::string& SimpleText() const noexcept { return FSimpleText; }
  void SetSimpleText(const std::string& text) { FSimpleText = text; }

 private:
  std::unique_ptr<TStatusPanels> FPanels;
  bool FSimplePanel = false;
  std::string FSimpleText;
};
