// The undo history of a design session: what a gesture is about to touch, taken before it
// runs; the step made of it afterwards; taking a step back or forth.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/designintf.h"
#include "designer/designer_host.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "session/component_library.h"
#include "session/design_history.h"
#include "session/design_session.h"
#include "vcl/comctrls.h"
#include "vcl/controls.h"
#include "vcl/streaming.h"

namespace host::session {

namespace {

// The component of the form an object lives in (itself, the owner of its collection, ...).
TComponent* OwningComponent(TPersistent* p) {
  while (p) {
    if (auto* c = ObjectAs<TComponent>(p)) return c;
    int index = -1;
    if (TPersistent* collection = ItemCollection(p, index))
      p = collection;
    else
      p = TPersistentAccess::GetOwner(p);
  }
  return nullptr;
}

// Objects by address, each with a number: an open-addressed table, as many a step on a
// large collection looks up.
class AddressMap {
 public:
  explicit AddressMap(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    FSlots.assign(size, Slot{});
    FMask = size - 1;
  }
  void Put(const void* key, std::size_t value) {
    std::size_t i = Hash(key) & FMask;
    while (FSlots[i].Key && FSlots[i].Key != key) i = (i + 1) & FMask;
    FSlots[i] = {key, value};
  }
  const std::size_t* Find(const void* key) const {
    for (std::size_t i = Hash(key) & FMask;; i = (i + 1) & FMask) {
      if (!FSlots[i].Key) return nullptr;
      if (FSlots[i].Key == key) return &FSlots[i].Value;
    }
  }

 private:
  struct Slot {
    const void* Key = nullptr;
    std::size_t Value = 0;
  };
  static std::size_t Hash(const void* p) {
    return static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 16);
  }
  std::vector<Slot> FSlots;
  std::size_t FMask = 0;
};

std::optional<ItemsChange> ItemsStep(ItemWatch& w);

}  // namespace

HeldItems::~HeldItems() {
  FreeItems(FItems);
}

std::size_t HeldItems::Bytes() const {
  std::size_t bytes = FItems.capacity() * sizeof(TPersistent*);
  for (TPersistent* item : FItems) bytes += ItemBytes(item);
  return bytes;
}

DesignSession::Capture::WatchOff::~WatchOff() {
  if (Designer) Designer->SetRemovalWatch(nullptr);
}

// The component a form file nests c in: a control's parent; else the form.
TComponent* FileParent(TComponent* c) {
  auto* control = ObjectAs<TControl>(c);
  return control && control->Parent() ? control->Parent() : nullptr;
}

std::vector<std::string> SelectionRecord::Paths() const {
  std::vector<std::string> out;
  std::size_t count = 0;
  for (const Entry& e : Entries) count += e.Items.empty() ? 1 : e.Items.size();
  out.reserve(count);
  for (const Entry& e : Entries) {
    if (e.Items.empty()) out.push_back(e.Path);
    for (int index : e.Items) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
      std::string& path = out.emplace_back();
      path.reserve(e.Path.size() + static_cast<std::size_t>(end - digits) + 2);
      path += e.Path;
      path += '[';
      path.append(digits, end);
      path += ']';
    }
  }
  return out;
}

std::size_t SelectionRecord::Bytes() const {
  std::size_t bytes = Entries.capacity() * sizeof(Entry);
  for (const Entry& e : Entries) bytes += e.Path.capacity() + e.Items.capacity() * sizeof(int);
  return bytes;
}

SelectionRecord DesignSession::KeepSelection() const {
  SelectionRecord out;
  TPersistent* last = nullptr;  // the collection of the entry last added, if any
  ItemPlaces places;
  for (TPersistent* p : FDesigner->Selection()) {
    int index = -1;
    TPersistent* collection = places.Find(p, index);
    if (!collection) {
      out.Entries.push_back({NamePath(p), {}});
      last = nullptr;
      continue;
    }
    if (collection != last) out.Entries.push_back({NamePath(collection), {}});
    out.Entries.back().Items.push_back(index);
    last = collection;
  }
  return out;
}

std::vector<std::string> DesignSession::SelectedPaths() const {
  return KeepSelection().Paths();
}

std::size_t DesignSession::UndoSteps() const noexcept {
  return FDone;
}

std::size_t DesignSession::RedoSteps() const noexcept {
  return FSteps.size() - FDone;
}

std::size_t DesignSession::HistoryBytes() const {
  std::vector<const TComponentFragment*> seen;
  std::size_t bytes = 0;
  auto count = [&](const std::shared_ptr<const TComponentFragment>& f) {
    if (!f || std::find(seen.begin(), seen.end(), f.get()) != seen.end()) return;
    seen.push_back(f.get());
    bytes += f->Text.size();
    for (const auto& [name, place] : f->Places) bytes += name.size() + sizeof(place);
  };
  for (const Step& step : FSteps) {
    for (const ComponentChange& x : step.Components) {
      count(x.Before);
      count(x.After);
    }
    if (const auto& x = step.Items) {
      bytes += x->Collection.size() + x->Out.Bytes() +
               (x->Removed.size() + x->Added.size() + x->StayOrder.size()) * sizeof(int);
    }
    bytes += step.SelectionBefore.Bytes() + step.SelectionAfter.Bytes();
  }
  return bytes;
}

DesignSession::Capture DesignSession::Begin(const Gesture& g) {
  Capture cap;
  if (!FDesigner) return cap;
  switch (g.Kind) {
    case GestureKind::Drop:
    case GestureKind::Paste:
    case GestureKind::Cut:
    case GestureKind::Move:
    case GestureKind::Size:
    case GestureKind::Bounds:
    case GestureKind::Delete:
    case GestureKind::DoubleClick:
    case GestureKind::Set:
    case GestureKind::Pick:
    case GestureKind::Ellipsis:
    case GestureKind::EditorAdd:
    case GestureKind::EditorDelete:
    case GestureKind::EditorUp:
    case GestureKind::EditorDown:
    case GestureKind::EditorKey:
    case GestureKind::EditorType:
    case GestureKind::EditorPaste:
    case GestureKind::EditorDuplicate:
    case GestureKind::EditorMoveUp:
    case GestureKind::EditorMoveDown:
      break;
    default:
      return cap;
  }
  TCustomForm* root = Root();
  cap.Selection = KeepSelection();
  auto take = [&](TComponent* c) {
    if (!c || c == root || c->Owner() != root) return;
    for (const ComponentChange& x : cap.Components)
      if (x.Name == c->Name()) return;
    TComponent* parent = FileParent(c);
    cap.Components.push_back(
        {c->Name(), parent && parent != root ? parent->Name() : "", Fragment(c), nullptr});
  };
  // A gesture that names something that is not there fails in Perform, with its message.
  try {
    switch (g.Kind) {
      case GestureKind::Drop:
      case GestureKind::Paste:
        cap.Drop = true;
        for (int i = 0; i < root->ComponentCount(); ++i)
          cap.Names.push_back(root->Components(i)->Name());
        break;
      case GestureKind::Cut:
      case GestureKind::Delete: {
        std::vector<TComponent*> targets;
        if (g.Kind == GestureKind::Cut) {
          targets = SelectedComponents("cut");
        } else {
          if (g.Names.empty()) return cap;
          for (const std::string& name : g.Names) targets.push_back(ResolveComponent(name));
        }
        std::vector<TComponent*> doomed = targets;
        for (std::size_t i = 0; i < doomed.size(); ++i)
          for (int j = 0; j < root->ComponentCount(); ++j) {
            auto* control = ObjectAs<TControl>(root->Components(j));
            if (control && control->Parent() == doomed[i]) doomed.push_back(control);
          }
        // Components that refer to what goes lose the reference: their texts come back too.
        for (int j = 0; j < root->ComponentCount(); ++j) {
          TComponent* c = root->Components(j);
          if (std::find(doomed.begin(), doomed.end(), c) != doomed.end()) continue;
          for (PPropInfo prop : GetPropList(c->ClassType()))
            if (prop->PropType && prop->PropType->Kind == tkClass) {
              TObject* value = GetObjectProp(c, prop);
              if (std::find(doomed.begin(), doomed.end(), value) != doomed.end()) take(c);
            }
        }
        for (TComponent* target : targets) take(target);
        break;
      }
      case GestureKind::Move:
      case GestureKind::Size:
      case GestureKind::Bounds:
        for (const std::string& name : g.Names) {
          TComponent* c = ResolveComponent(name);
          if (c == root) cap.FormSize = GesturePoint{root->ClientWidth(), root->ClientHeight()};
          take(c);
        }
        break;
      case GestureKind::DoubleClick:
        if (g.Names.size() == 1) take(ResolveComponent(g.Names.front()));
        break;
      case GestureKind::Set:
      case GestureKind::Pick: {
        if (g.Kind == GestureKind::Set && SameText(g.Property, "Name")) {
          // A rename: the name before, put back through the same rename.
          const auto& selected = FDesigner->Selection();
          auto* c = selected.size() == 1 ? ObjectAs<TComponent>(selected.front()) : nullptr;
          if (!c || c == root) return cap;
          cap.Property = PropertyChange{cap.Selection.Paths(), {}, "Name", c->Name(), {}};
          break;
        }
        std::string name;
        for (const std::string& n : FIde.inspector().PropertyNames())
          if (SameText(n, g.Property)) name = n;
        const bool subProperty = name.empty() && FIde.inspector().Shows(g.Property);
        if (subProperty || SameText(name, "ParentFont") || SameText(name, "Align")) {
          // A sub-property (Font.Size), ParentFont, which takes the font with it, or Align,
          // which moves and sizes the control (and alNone again leaves it there): the texts of the
          // components it lives in, which hold what changes with it too. The form's own text is not
          // taken: its value goes back through the inspector, a font's Size as the Height it
          // follows from, which gives back the very height.
          bool onForm = false;
          for (TPersistent* p : FDesigner->Selection())
            onForm = onForm || OwningComponent(p) == root;
          if (!onForm) {
            for (TPersistent* p : FDesigner->Selection()) take(OwningComponent(p));
            break;
          }
        }
        if (subProperty) {
          name = g.Property;
          static constexpr std::string_view kSize = ".Size";
          if (name.size() > kSize.size() &&
              SameText(name.substr(name.size() - kSize.size()), kSize)) {
            std::string height = name.substr(0, name.size() - kSize.size()) + ".Height";
            if (FIde.inspector().Shows(height)) name = std::move(height);
          }
        }
        if (name.empty() && g.Kind == GestureKind::Set &&
            FIde.inspector().TakesNewProperty(g.Property)) {
          // A property new to stand-ins: the texts of the components they live in.
          for (TPersistent* p : FDesigner->Selection()) take(OwningComponent(p));
          break;
        }
        if (name.empty()) return cap;
        const std::string old = FIde.inspector().Value(name);
        if (old.empty() && FDesigner->Selection().size() > 1) {
          // Values that differ: the texts of the components they live in.
          for (TPersistent* p : FDesigner->Selection()) take(OwningComponent(p));
          if (cap.Components.size() < FDesigner->Selection().size()) {
            for (TPersistent* p : FDesigner->Selection())
              if (OwningComponent(p) == root) return cap;
          }
        } else {
          cap.Property = PropertyChange{cap.Selection.Paths(), {}, name, old, {}};
        }
        break;
      }
      case GestureKind::Ellipsis:
        for (TPersistent* p : FDesigner->Selection()) take(OwningComponent(p));
        break;
      default: {
        TPersistent* collection = EditedCollection(Window(g.Window));
        if (!collection || !ItemLevel(collection)) {
          take(OwningComponent(collection));
          break;
        }
        // The collection's items, each copied as it goes: the step holds what changed.
        auto watch = std::make_unique<ItemWatch>();
        watch->Collection = collection;
        watch->Path = NamePath(collection);
        watch->Before = CollectionItems(collection);
        ItemWatch* w = watch.get();
        FDesigner->SetRemovalWatch(
            [w,
             records = std::function<void(TPersistent*, TPersistent*, TPersistent*)>(
                 [doc = &FDocument](TPersistent* item, TPersistent* copy, TPersistent* collection) {
                   MoveItemRecord(*doc, item, copy, collection);
                 })](TPersistent* gone) {
              if (CollectionOf(gone) != w->Collection) return;
              TPersistent* copy = CopyItem(gone, records);
              try {
                w->Copies.Add(copy);
              } catch (...) {
                FreeItems({copy});
                throw;
              }
              w->Gone.push_back(gone);
            });
        cap.Watching.Designer = FDesigner;
        cap.Items = std::move(watch);
        break;
      }
    }
  } catch (const GestureError&) {
    return cap;
  }
  cap.Active = true;
  return cap;
}

// The text of a component of the form now: the one the last step left when nothing changed
// the form since; fresh: taken now, and kept as the one the next step may start from.
std::shared_ptr<const TComponentFragment> DesignSession::Fragment(TComponent* c, bool fresh) {
  if (!fresh && FLastText.Component == c && FLastText.Stamp == FDesigner->ModifiedCalls() &&
      FLastText.Text)
    return FLastText.Text;
  auto text =
      std::make_shared<const TComponentFragment>(WriteComponentFragment(Root(), c, FDocument));
  if (fresh) FLastText = {c, text, -1};
  return text;
}

void DesignSession::Finish(Capture& cap) {
  if (!cap.Active || !FDesigner) return;
  TCustomForm* root = Root();
  Step step;
  step.SelectionBefore = std::move(cap.Selection);
  step.SelectionAfter = KeepSelection();
  if (cap.Drop) {
    std::vector<TComponent*> added;
    for (int i = 0; i < root->ComponentCount(); ++i) {
      TComponent* c = root->Components(i);
      if (std::find(cap.Names.begin(), cap.Names.end(), c->Name()) == cap.Names.end())
        added.push_back(c);
    }
    for (TComponent* c : added) {
      TComponent* parent = FileParent(c);
      if (std::find(added.begin(), added.end(), parent) != added.end()) continue;
      step.Components.push_back(
          {c->Name(), parent && parent != root ? parent->Name() : "", nullptr, Fragment(c, true)});
    }
  }
  for (ComponentChange& x : cap.Components) {
    TComponent* c = root->FindComponent(x.Name);
    if (c) x.After = UntouchedByDoubleClick() && x.Before ? x.Before : Fragment(c, true);
    if (x.After && x.Before && (x.After == x.Before || x.After->Text == x.Before->Text)) {
      x.After = x.Before;  // unchanged: the text already held stays the one
      FLastText = {c, x.Before, FDesigner->ModifiedCalls()};
      continue;
    }
    step.Components.push_back(std::move(x));
  }
  if (cap.Items) {
    cap.Watching = {};
    FDesigner->SetRemovalWatch(nullptr);
    std::optional<ItemsChange> items = ItemsStep(*cap.Items);
    if (!items) {
      // What went cannot be told apart from what moved: no step could take it back.
      FSteps.clear();
      FDone = 0;
      FSavedAt.reset();
      return;
    }
    if (!items->Empty()) step.Items = std::move(items);
  }
  if (cap.Property) {
    PropertyChange& p = *cap.Property;
    p.After = step.SelectionAfter.Paths();
    if (p.Property == "Name") {
      const auto& selected = FDesigner->Selection();
      auto* c = selected.size() == 1 ? ObjectAs<TComponent>(selected.front()) : nullptr;
      if (c && c->Name() != p.Old) {
        p.New = c->Name();
        step.Property = std::move(p);
      }
      cap.Property.reset();
    }
  }
  if (cap.Property) {
    PropertyChange& p = *cap.Property;
    const bool shown = FIde.inspector().Shows(p.Property);
    p.New = shown ? FIde.inspector().Value(p.Property) : std::string();
    if (shown && p.New != p.Old) step.Property = std::move(p);
  }
  if (cap.FormSize) {
    const GesturePoint now{root->ClientWidth(), root->ClientHeight()};
    if (now != *cap.FormSize) step.FormSize = FormSizeChange{*cap.FormSize, now};
  }
  if (FLastText.Stamp == -1) FLastText.Stamp = FDesigner->ModifiedCalls();
  if (step.Components.empty() && !step.Property && !step.Items && !step.FormSize) return;
  FSteps.resize(FDone);
  if (FSavedAt && *FSavedAt > FDone) FSavedAt.reset();
  FSteps.push_back(std::move(step));
  ++FDone;
}

namespace {

// What a gesture did to the watched collection's items: those that went (the designer heard
// of each), those that came (an address the list before did not hold, or one that went and
// was used again), and the order of those that stayed. None when the lists do not fit that
// reading (an item gone unheard of).
std::optional<ItemsChange> ItemsStep(ItemWatch& w) {
  ItemsChange out;
  out.Collection = w.Path;
  const std::vector<TPersistent*> after = CollectionItems(w.Collection);
  // An address that went twice (its item freed, the address used again for an item the
  // gesture made and freed too): the first block is the item the list before held.
  AddressMap gone(w.Gone.size());
  for (std::size_t i = 0; i < w.Gone.size(); ++i)
    if (!gone.Find(w.Gone[i])) gone.Put(w.Gone[i], i);
  AddressMap before(w.Before.size());
  for (std::size_t i = 0; i < w.Before.size(); ++i) before.Put(w.Before[i], i);
  std::vector<TPersistent*> stayedBefore, stayedAfter;
  stayedBefore.reserve(w.Before.size());
  // Copies of items the gesture made and freed again are freed: only the items before
  // count.
  std::vector<TPersistent*> copies = w.Copies.Release();
  std::vector<TPersistent*> removed;
  for (std::size_t i = 0; i < w.Before.size(); ++i) {
    if (const std::size_t* at = gone.Find(w.Before[i])) {
      out.Removed.push_back(static_cast<int>(i));
      removed.push_back(std::exchange(copies[*at], nullptr));
    } else {
      stayedBefore.push_back(w.Before[i]);
    }
  }
  std::erase(copies, nullptr);
  FreeItems(copies);
  out.Out = HeldItems(std::move(removed), w.Collection);
  stayedAfter.reserve(after.size());
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (!before.Find(after[j]) || gone.Find(after[j]))
      out.Added.push_back(static_cast<int>(j));
    else
      stayedAfter.push_back(after[j]);
  }
  if (stayedAfter.size() != stayedBefore.size()) return std::nullopt;
  std::size_t first = 0;
  while (first < stayedAfter.size() && stayedAfter[first] == stayedBefore[first]) ++first;
  std::size_t end = stayedAfter.size();
  while (end > first && stayedAfter[end - 1] == stayedBefore[end - 1]) --end;
  if (first < end) {
    AddressMap place(end - first);
    for (std::size_t i = first; i < end; ++i) place.Put(stayedBefore[i], i - first);
    out.StayFirst = static_cast<int>(first);
    for (std::size_t j = first; j < end; ++j) {
      const std::size_t* at = place.Find(stayedAfter[j]);
      if (!at) return std::nullopt;
      out.StayOrder.push_back(static_cast<int>(*at));
    }
  }
  return out;
}

}  // namespace

// Takes an items step back (forward: again), in one change bracket of the collection: the
// items of the other side go out of the collection into the step, the step's own come back
// to their places, the items that stay untouched but for their places.
void DesignSession::ReplayItems(const ItemsChange& x, bool forward) {
  TPersistent* collection = Resolve(x.Collection);
  const std::optional<int> count = CollectionCount(collection);
  if (!count) throw GestureError(x.Collection + " is no collection now");
  const std::vector<int>& drop = forward ? x.Removed : x.Added;
  const std::vector<int>& put = forward ? x.Added : x.Removed;
  // What the step holds fits the collection, or nothing changes.
  const auto fits = [](const std::vector<int>& places, std::size_t size) {
    return places.empty() ||
           (places.front() >= 0 && static_cast<std::size_t>(places.back()) < size);
  };
  const std::size_t stayers =
      static_cast<std::size_t>(*count) - std::min(drop.size(), std::size_t(*count));
  if (x.Out.Items().size() != put.size() || drop.size() > static_cast<std::size_t>(*count) ||
      !fits(drop, static_cast<std::size_t>(*count)) || !fits(put, stayers + put.size()) ||
      (!x.StayOrder.empty() &&
       static_cast<std::size_t>(x.StayFirst) + x.StayOrder.size() > stayers))
    throw EListError("The items the step holds do not fit " + x.Collection);
  BeginItemChanges(collection, true);
  try {
    // The step's list of the other side holds nothing while this side is out: its room
    // takes the items that go now.
    HeldItems taken(DetachItems(collection, drop, x.Out.Room()), collection);
    std::vector<TPersistent*> back;
    if (!x.StayOrder.empty()) {
      std::vector<int> target(stayers);
      for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<int>(i);
      for (std::size_t j = 0; j < x.StayOrder.size(); ++j) {
        const int after = x.StayFirst + static_cast<int>(j);
        const int before = x.StayFirst + x.StayOrder[j];
        if (forward)
          target[static_cast<std::size_t>(before)] = after;
        else
          target[static_cast<std::size_t>(after)] = before;
      }
      ArrangeItems(collection, std::move(target));
    }
    if (!put.empty()) {
      InsertItems(collection, x.Out.Items(), put);
      TPersistent* from = x.Out.From();
      back = x.Out.Release();
      // Back in another collection than they came out of (a group put back as a copy holds
      // a collection of its own): the document's records follow them.
      if (from != collection)
        for (TPersistent* item : back) MoveItemRecord(FDocument, item, item, collection);
    }
    x.Out = std::move(taken);
    x.Out.KeepRoom(std::move(back));
  } catch (...) {
    EndItemChanges(collection, !put.empty());
    throw;
  }
  EndItemChanges(collection, !put.empty());
}

// Puts the form back as it was before the step (forward: as it was after it), through the
// form reader and the inspector, so the package's windows hear of it as of any edit.
void DesignSession::Replay(const Step& step, bool forward) {
  TCustomForm* root = Root();
  FLastText = {};
  FDesigner->ClearSelection();
  auto restore = [&](const ComponentChange& x) {
    const std::shared_ptr<const TComponentFragment>& text = forward ? x.After : x.Before;
    if (!text) {
      if (TComponent* c = root->FindComponent(x.Name)) DeleteWithControls(c);
      return;
    }
    // A stand-in is its file text: it is read anew from the block, not into.
    if (auto* standIn = ObjectAs<TUnknownComponent>(root->FindComponent(x.Name)))
      DeleteWithControls(standIn);
    TComponent* parent = x.Parent.empty() ? nullptr : root->FindComponent(x.Parent);
    TReadOptions options;
    options.KeepUnknown = true;
    options.DesignMethods = true;  // its events name the unit's handlers, as the file does
    options.FileName = FFile.string();
    const int before = root->ComponentCount();
    ReadComponentFragment(*text, root, parent, options, FDocument);
    for (int i = before; i < root->ComponentCount(); ++i) AddToUnit(root->Components(i));
  };
  if (forward)
    for (const ComponentChange& x : step.Components) restore(x);
  else
    for (auto it = step.Components.rbegin(); it != step.Components.rend(); ++it) restore(*it);
  if (step.Items) ReplayItems(*step.Items, forward);
  if (step.FormSize) SizeForm(forward ? step.FormSize->After : step.FormSize->Before);
  if (step.Property) {
    const PropertyChange& p = *step.Property;
    IntfPtr<IDesignerSelections> list = CreateSelectionList();
    for (const std::string& path : forward ? p.Before : p.After) list->Add(Resolve(path));
    FDesigner->SetSelections(list.get());
    if (p.Property == "Name")
      Rename(forward ? p.New : p.Old);
    else
      FIde.inspector().SetValue(p.Property, forward ? p.New : p.Old);
  }
  FDesigner->Modified();
  // The selection the step's side had: an object it does not have now stays unselected.
  struct Resolved {
    TPersistent* Object;
    const SelectionRecord::Entry* Entry;
  };
  std::vector<Resolved> resolved;
  for (const SelectionRecord::Entry& e :
       (forward ? step.SelectionAfter : step.SelectionBefore).Entries) {
    try {
      resolved.push_back({Resolve(e.Path), &e});
    } catch (const GestureError&) {
    }
  }
  const auto selection = [&] {
    std::vector<TPersistent*> list;
    for (const Resolved& r : resolved) {
      if (r.Entry->Items.empty())
        list.push_back(r.Object);
      else
        AppendCollectionItems(r.Object, r.Entry->Items, list);
    }
    return list;
  };
  // An editor window on a collection whose items the selection holds selects their rows
  // again, as the person had clicked them, and so hands the designer those items itself: the
  // designer's selection is then set only when what the windows handed differs.
  const std::vector<TCustomForm*>& windows = Windows();
  const auto edited = [&](const Resolved& r) {
    if (r.Entry->Items.empty()) return false;
    for (TCustomForm* w : windows)
      if (EditedCollection(w) == r.Object) return true;
    return false;
  };
  const bool handed = std::any_of(resolved.begin(), resolved.end(), edited);
  if (!handed) FDesigner->SetSelections(CreateSelectionList(selection()).get());
  FIde.desktop().ProcessMessages();
  if (!handed) return;
  for (TCustomForm* w : Windows()) {
    TPersistent* collection = EditedCollection(w);
    if (!collection) continue;
    TListView* list = ListOf(w);
    const std::optional<int> held = CollectionCount(collection);
    const int limit = held ? std::min(list->Items()->Count(), *held) : 0;
    std::vector<int> rows;
    bool ascending = true;
    for (const Resolved& r : resolved) {
      if (r.Object != collection) continue;
      rows.reserve(rows.size() + r.Entry->Items.size());
      for (int index : r.Entry->Items)
        if (index >= 0 && index < limit) {
          ascending = ascending && (rows.empty() || index > rows.back());
          rows.push_back(index);
        }
    }
    if (!ascending) {
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    PickRows(list, rows);
  }
  // Compared in place: the selection of many items is not listed to be compared.
  const std::vector<TPersistent*>& now = FDesigner->Selection();
  std::size_t at = 0;
  bool same = true;
  for (const Resolved& r : resolved) {
    if (r.Entry->Items.empty()) {
      same = at < now.size() && now[at] == r.Object;
      ++at;
    } else {
      same = SameCollectionItems(r.Object, r.Entry->Items, now, at);
    }
    if (!same) break;
  }
  if (!same || at != now.size()) FDesigner->SetSelections(CreateSelectionList(selection()).get());
}

// The form counts as modified unless the history stands where it was last saved.
void DesignSession::MarkModified() {
  if (FDesigner) FDesigner->SetModified(!FSavedAt || *FSavedAt != FDone);
}

}  // namespace host::session
