/*
 * Defines the integer type record whose bounds span the signed 32-bit range.
 */
#include "CVCommonLibD10/CVCommonTypes.h"

constinit const TTypeInfo TCommonImageIndexIntegerTypeInfo{tkInteger, "TCommonImageIndexInteger",
                                                           TTypeData{-2147483648LL, 2147483647LL}};
