// Entry of the database module, zun_shell_database.so: the one symbol it exports, which
// hands the program the entry points of the database code (see bootstrap/database_module.h).
#include "database/admin_store.h"

extern "C" __attribute__((visibility("default"))) const zun::database::DatabaseModule*
zun_database_module() {
  return &zun::database::database_module();
}
