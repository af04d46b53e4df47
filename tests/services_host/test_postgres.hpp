// A throw-away PostgreSQL server for the store's tests: Debian's initdb and postgres from
// /usr/lib/postgresql/*/bin, run in a temporary folder, reachable only through a Unix socket
// there (trust login; the folder is the server user's alone). As root the server runs as
// `nobody`, which PostgreSQL requires. It is ended when this object goes, or with the process
// that started it (the parent-death signal).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace vortana::test {

class TestPostgres {
  public:
    // One server for the whole test program, started on first use; nullptr when it cannot run
    // here, with the reason in `why` (the same on every later call).
    static TestPostgres* shared(std::string* why);
    // Ends the shared server (from a test environment's tear-down).
    static void stop_shared();
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // A connection address to a schema of its own, made now: each test starts on empty tables.
    std::string fresh_store(std::string* error);
    // The server's superuser address, for the test's own statements.
    std::string admin_conninfo() const;

  private:
    TestPostgres() = default;
    bool start(std::string* why);

    std::string dir_;
    pid_t pid_ = 0;
    int schemas_ = 0;
};

}  // namespace vortana::test
