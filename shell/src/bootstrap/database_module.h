// The database code as a module of its own, opened on first use. The MongoDB driver,
// libbson, SASL and bcrypt are needed by bootstrap-admin alone, and the driver does real
// work as soon as it is loaded (SASL and its plugins, a shared-memory counters file,
// OpenSSL); so they live in the module `zun_shell_database.so`, installed beside the
// program as lib/zun_shell/ is beside bin/, and no other path of the shell loads them.
#pragma once

#include "database/admin_store.h"
#include "zun/error.h"

namespace zun::bootstrap {

// The module's entry points, the module opened at the first call. Fails with the
// loader's own reason (a missing file, a missing library, ...); a later call tries again.
Result<const database::DatabaseModule*> load_database_module();

}  // namespace zun::bootstrap
