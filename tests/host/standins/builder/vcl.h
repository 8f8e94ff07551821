// The platform's umbrella header, as a generated form unit's source includes it first.
#pragma once
#include <Classes.hpp>
