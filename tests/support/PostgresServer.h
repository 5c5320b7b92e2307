#pragma once

#include "tests/support/TempFolder.h"

#include <memory>
#include <string>
#include <vector>
#include <sys/types.h>

namespace tqxtest {

// Loopback TCP for a throwaway server: TLS with this certificate and key (PEM files, copied
// for the server), and a SCRAM password for every connection over it.
struct ServerTls {
    std::string certificate;
    std::string key;
};

// A throwaway PostgreSQL server of the Debian packages: a cluster made by initdb in a
// temporary folder, listening on a Unix socket in that folder, trusting local connections,
// and with ServerTls on 127.0.0.1 too; stopped and removed when the object goes (and by the
// kernel when the test process dies first). The server refuses to run as root; under root it
// runs as the user postgres (else nobody), which then owns the folder.
class PostgresServer {
public:
    // The server, or nothing with the reason in whyNot (the packages are missing, or it did
    // not come up). settings: "name=value" server settings on top of the throwaway ones.
    static std::unique_ptr<PostgresServer> Start(std::string& whyNot, const std::vector<std::string>& settings = {},
                                                 const ServerTls* tls = nullptr);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A libpq connection string for a database of this server.
    std::string Url(const std::string& database) const;
    // Creates a new empty database and returns its name.
    std::string CreateDatabase();
    // The folder that holds the socket: a URL naming it reaches no server once this one is gone.
    const std::string& socketFolder() const { return m_folder.path(); }
    // The TCP port on 127.0.0.1, when started with ServerTls.
    int port() const { return m_port; }

private:
    PostgresServer() = default;
    TempFolder m_folder;
    pid_t m_server = -1;
    int m_databases = 0;
    int m_port = 0;
};

} // namespace tqxtest
