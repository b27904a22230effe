// The store of bootstrap-admin over the MongoDB driver: each operation of the interface
// as the documents and the one or two driver calls it takes. The role and user
// documents are written and read in their stored BSON form (see stored_docs.h).
#pragma once

#include "database/admin_store.h"
#include "database/database.h"

namespace zun::database {

class MongoAdminStore final : public AdminStore {
 public:
  explicit MongoAdminStore(MongoDatabase db);

  // The database itself, for the test tools that drive its operations one by one.
  MongoDatabase& database() { return db_; }

  Result<uint64_t> normalize_dates(std::string_view collection,
                                   const std::function<void(const KeptDate&)>& kept) override;
  Result<std::optional<records::Role>> find_system_role(std::string_view name) override;
  Status insert_role(const records::Role& role) override;
  Status set_role_permissions(std::string_view role_id,
                              std::span<const records::Permission> permissions,
                              std::string_view stamp) override;
  Result<std::optional<std::string>> find_user_id(std::string_view username) override;
  Status insert_user(const NewUser& user) override;
  Status set_user_role(std::string_view user_id, std::string_view role_id,
                       std::string_view stamp) override;

 private:
  MongoDatabase db_;
};

}  // namespace zun::database
