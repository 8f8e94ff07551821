/*
 * Pairs the DECLARE_CLASS in the header with its one IMPLEMENT_CLASS.
 */
#include "test_designer.h"

namespace testsupport {
IMPLEMENT_CLASS(TTestDesigner);
}
