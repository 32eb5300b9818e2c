#pragma once
// TEMPORARY stub until the exchange branch lands.
#include "services/android_file_permission_service.h"
namespace orvanta {
class Dialogs;
class DravikDbConverterService { public: DravikDbConverterService(AndroidFilePermissionService, Dialogs&) {} };
}
