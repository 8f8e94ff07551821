/*
 * Supplies the task-panel form's class data and its out-of-line destructor.
 */
#include "LumoListviewD10/LumoTaskPanelForm.h"

#include "rtl/resources.h"

IMPLEMENT_CLASS(TLumoTaskPanelForm);

TLumoTaskPanelForm::~TLumoTaskPanelForm() = default;
