// Unit CVCommonTypes: the common types the CorVantis components publish. An image index is
// an integer with type information of its own, so the IDE can key an editor on it alone.
#pragma once

#include <cstdint>

#include "rtl/system.h"
#include "rtl/typinfo.h"

// An index into an image list; -1 means no picture.
using TCommonImageIndexInteger = std::int32_t;

// "TCommonImageIndexInteger": an integer kind over the Integer range, distinct from
// IntegerTypeInfo.
extern PACKAGE_API const TTypeInfo TCommonImageIndexIntegerTypeInfo;

// Publishes an image-index property with the type information above:
//   PublishedImageIndex<&TItem::ImageIndex, &TItem::SetImageIndex>("ImageIndex")
// (The type is set after the fact: a constant initializer may not test the address of
// another library's object for null, as Published does with its type argument.)
template <auto Getter, auto Setter = nullptr>
constexpr TPropInfo PublishedImageIndex(const char* name) {
  TPropInfo p = Published<Getter, Setter>(name);
  p.PropType = &TCommonImageIndexIntegerTypeInfo;
  return p;
}
