// The page-editing commands of the main window.

#include "ui/window/fMainWnd.h"

namespace quillon {

}  // namespace quillon
