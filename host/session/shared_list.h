// A list a step's result carries, read as a const std::vector<T>: copies of the result share
// one list that no one changes once it is there. A list can also be given as a maker, run
// once when the list is first read (by whichever copy reads it first), so that a result pays
// for a large list only when a front reads it; the maker holds what it makes the list from,
// data that nothing changes after the step (never live objects of the form, which later
// gestures change).
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace host::session {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> list)  // NOLINT(google-explicit-constructor): reads as the vector
      : FList(std::make_shared<const std::vector<T>>(std::move(list))) {}
  SharedList(std::initializer_list<T> list) : SharedList(std::vector<T>(list)) {}
  // A list held elsewhere, shared as it is (a null one is empty).
  explicit SharedList(std::shared_ptr<const std::vector<T>> list) : FList(std::move(list)) {}
  // The list make gives, made when it is first read; size, when given, is its length, which
  // size() and empty() then tell without making it.
  static SharedList Made(std::function<std::vector<T>()> make,
                         std::optional<std::size_t> size = std::nullopt) {
    SharedList out;
    out.FMaker = std::make_shared<Maker>();
    out.FMaker->Make = std::move(make);
    out.FMaker->Size = size;
    return out;
  }

  const std::vector<T>& Vector() const {
    if (FMaker) return FMaker->List();
    return FList ? *FList : Empty();
  }
  operator const std::vector<T>&() const { return Vector(); }  // NOLINT: reads as the vector

  const_iterator begin() const { return Vector().begin(); }
  const_iterator end() const { return Vector().end(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  size_type size() const { return FMaker && FMaker->Size ? *FMaker->Size : Vector().size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](size_type i) const { return Vector()[i]; }
  const T& at(size_type i) const { return Vector().at(i); }
  const T& front() const { return Vector().front(); }
  const T& back() const { return Vector().back(); }

  // The list to change in place: from here on this one's own, a copy of what it shared (the
  // copies made before keep the list as it was; those made after share the changed one).
  std::vector<T>& Edit() {
    auto own = std::make_shared<std::vector<T>>(Vector());
    FMaker.reset();
    FList = own;
    return *own;
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.Vector() == b.Vector();
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) { return a.Vector() == b; }

 private:
  struct Maker {
    std::once_flag Once;
    std::function<std::vector<T>()> Make;
    std::optional<std::size_t> Size;
    std::vector<T> Made;
    const std::vector<T>& List() {
      std::call_once(Once, [this] {
        Made = Make();
        Make = nullptr;  // what it held goes
      });
      return Made;
    }
  };
  static const std::vector<T>& Empty() {
    static const std::vector<T> none;
    return none;
  }
  std::shared_ptr<const std::vector<T>> FList;
  std::shared_ptr<Maker> FMaker;
};

// For nlohmann's json: the list as the array of its elements.
template <class Json, class T>
void to_json(Json& j, const SharedList<T>& list) {
  j = list.Vector();
}

}  // namespace host::session
