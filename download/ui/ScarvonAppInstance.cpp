// The download program's application object, built before main.
#include "download/ui/ScarvonApp.h"

namespace scarvon {
CScarvonApp theApp;
} // namespace scarvon
