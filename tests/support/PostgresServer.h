#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>

namespace tqxtest {

// A throwaway PostgreSQL server of the Debian packages: a cluster made by initdb in a
// temporary folder, listening only on a Unix socket in that folder, trusting local
// connections, stopped and removed when the object goes (and by the kernel when the test
// process dies first). The server refuses to run as root; under root it runs as the user
// postgres (else nobody), which then owns the folder.
class PostgresServer {
public:
    // The server, or nothing with the reason in whyNot (the packages are missing, or it did
    // not come up).
    static std::unique_ptr<PostgresServer> Start(std::string& whyNot);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A libpq connection string for a database of this server.
    std::string Url(const std::string& database) const;
    // Creates a new empty database and returns its name.
    std::string CreateDatabase();
    // The folder that holds the socket: a URL naming it reaches no server once this one is gone.
    const std::string& socketFolder() const { return m_folder.path(); }

private:
    PostgresServer() = default;
    TempFolder m_folder;
    pid_t m_server = -1;
    int m_databases = 0;
};

// The one server of a test program, registered as a gtest environment: started before the
// first test, stopped after the last. server() is nullptr, with whyNot() saying why, when
// none can run; the tests then skip with that reason.
class PostgresEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_server = PostgresServer::Start(m_whyNot); }
    void TearDown() override { m_server.reset(); }
    static PostgresEnvironment& Instance();
    PostgresServer* server() const { return m_server.get(); }
    const std::string& whyNot() const { return m_whyNot; }

private:
    std::unique_ptr<PostgresServer> m_server;
    std::string m_whyNot;
};

} // namespace tqxtest
