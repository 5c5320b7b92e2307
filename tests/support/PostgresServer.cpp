/*
 * Starts a throwaway PostgreSQL cluster for a test by forking the server's programs, and hands out
 * connection strings and fresh databases on it. Start checks that the programs exist and runs
 * initdb into the object's TempFolder. When asked, it also writes the TLS files and access rules.
 * It then launches postgres tied to this process's life and polls with PQping until the server
 * answers or its child exits. Under root the folder and files are first handed to the server's
 * account, as the server runs as it. The destructor asks for a fast shutdown and reaps the child
 * before the folder member is removed.
 */
#include "tests/support/PostgresServer.h"

#include <libpq-fe.h>

#include <stdexcept>

#include <chrono>
#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tqxtest {

namespace {

// Folder of initdb and postgres; execv gets full paths from it, with no PATH search.
const std::string kBin = "/usr/lib/postgresql/15/bin/";
// The superuser made by initdb -U and named in every connection string.
const char* kRole = "tqx";

struct Account {
    uid_t uid;
    gid_t gid;
};

// Whom the server runs as: this user, or under root the postgres user (nobody where it lacks).
Account ServerAccount()
{
    // Not root: the server runs as the current user and group.
    if (geteuid() != 0)
        return {geteuid(), getegid()};
    if (const passwd* user = getpwnam("postgres"))
        return {user->pw_uid, user->pw_gid};
    return {65534, 65534};
}

// Starts a program of the server as the account, its output into log; returns its pid.
pid_t Launch(const Account& account, const std::vector<std::string>& arguments, const std::string& log,
             bool dieWithParent)
{
    // The parent gets the child's pid, or -1 when fork fails, which Wait turns into -1.
    const pid_t child = fork();
    if (child != 0)
        return child;
    // Opened in append mode before the user changes, so initdb and the server share one log that
    // the server's account need not be able to open itself.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // setgroups drops root's extra groups, and setgid must come before setuid, because after
    // setuid the process can no longer change its group; exit code 126 marks a failed switch.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
        _exit(126);
    // Set after the change of user, which would clear it.
    if (dieWithParent)
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Exit code 127 marks a program that could not be run.
    execv(argv[0], argv.data());
    _exit(127);
}

// A TCP port on 127.0.0.1 that nothing listens on now.
int FreePort()
{
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back; 0 comes
    // back when either call fails.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

// A copy of a file that only the server's account may read, as the server wants its key.
bool CopyForServer(const std::string& from, const std::string& to, const Account& account)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    // False when reading, writing, chmod or, under root, chown fails; mode 0600 because the server
    // will not take a key that others can read.
    return in && out && chmod(to.c_str(), 0600) == 0 && (geteuid() != 0 || chown(to.c_str(), account.uid, account.gid) == 0);
}

// The server's settings for loopback TCP with TLS, and the rules that ask every TCP session
// for TLS and a SCRAM password.
std::vector<std::string> TlsSettings(const ServerTls& tls, const std::string& folder, const Account& account,
                                     int port, std::string& whyNot)
{
    const std::string hba = folder + "pg_hba.conf";
    std::ofstream rules(hba);
    // TCP has only a hostssl rule, so a TCP connection without TLS matches no rule and is refused,
    // while the Unix socket stays trusted.
    rules << "local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\n";
    rules.close();
    if (!rules || !CopyForServer(tls.certificate, folder + "server.crt", account) ||
        !CopyForServer(tls.key, folder + "server.key", account) ||
        (geteuid() == 0 && chown(hba.c_str(), account.uid, account.gid) != 0)) {
        whyNot = "cannot hand the certificate and rules to the server";
        return {};
    }
    // These are passed after the fixed arguments, so this listen_addresses replaces the empty one
    // that Start sets.
    return {"listen_addresses=127.0.0.1", "port=" + std::to_string(port), "ssl=on",
            "ssl_cert_file=" + folder + "server.crt", "ssl_key_file=" + folder + "server.key", "hba_file=" + hba,
            "password_encryption=scram-sha-256"};
}

int Wait(pid_t child)
{
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal, so callers need only
    // test for 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& whyNot, const std::vector<std::string>& settings,
                                                      const ServerTls* tls)
{
    if (access((kBin + "initdb").c_str(), X_OK) != 0 || access((kBin + "postgres").c_str(), X_OK) != 0) {
        whyNot = "no PostgreSQL 15 server in " + kBin + " (Debian package postgresql)";
        return nullptr;
    }
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    // A reference into the server object, valid as long as server lives.
    const std::string& folder = server->m_folder.path();
    const Account account = ServerAccount();
    if (geteuid() == 0 && chown(folder.c_str(), account.uid, account.gid) != 0) {
        whyNot = "cannot hand " + folder + " to the server's user";
        return nullptr;
    }
    const std::string log = folder + "server.log";
    // --no-sync skips flushing the new cluster, and --auth=trust lets kRole connect without a
    // password.
    const int made = Wait(Launch(account,
                                 {kBin + "initdb", "-D", folder + "data", "-U", kRole, "--auth=trust",
                                  "--encoding=UTF8", "--locale=C.UTF-8", "--no-sync"},
                                 log, false));
    if (made != 0) {
        whyNot = "initdb failed (exit " + std::to_string(made) + "); see " + log;
        return nullptr;
    }
    // Durability does not matter for a throwaway server; speed does.
    std::vector<std::string> arguments{kBin + "postgres", "-D", folder + "data", "-k", folder, "-c", "listen_addresses=",
                                       "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"};
    // The caller's settings come first and the TLS ones after them.
    std::vector<std::string> all = settings;
    if (tls) {
        server->m_port = FreePort();
        const std::vector<std::string> tcp = TlsSettings(*tls, folder, account, server->m_port, whyNot);
        if (tcp.empty())
            return nullptr;
        all.insert(all.end(), tcp.begin(), tcp.end());
    }
    for (const std::string& setting : all)
        arguments.insert(arguments.end(), {"-c", setting});
    // Tied to this process, so the server gets SIGQUIT when the test process dies without running
    // the destructor.
    server->m_server = Launch(account, arguments, log, true);
    const std::string probe = server->Url("postgres");
    // 600 tries 50 ms apart: about 30 seconds at most.
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (PQping(probe.c_str()) == PQPING_OK)
            return server;
        int status = 0;
        // WNOHANG reaps a server that quit at start-up without blocking; m_server is set to -1 so
        // the destructor signals nothing.
        if (waitpid(server->m_server, &status, WNOHANG) == server->m_server) {
            server->m_server = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    whyNot = "the server did not come up; see " + log;
    return nullptr;
}

PostgresServer::~PostgresServer()
{
    if (m_server > 0) {
        // Fast shutdown: ends the sessions and stops; nothing of it needs to stay.
        kill(m_server, SIGINT);
        // Reaped before the members go, so the folder is removed only after the server has
        // stopped.
        Wait(m_server);
    }
}

std::string PostgresServer::Url(const std::string& database) const
{
    // The socket's name carries the port.
    return "host=" + m_folder.path() + (m_port ? " port=" + std::to_string(m_port) : "") + " user=" + kRole +
           " dbname=" + database;
}

std::string PostgresServer::CreateDatabase()
{
    // Names follow the counter: test1, test2 and so on, one per call.
    const std::string name = "test" + std::to_string(++m_databases);
    PGconn* admin = PQconnectdb(Url("postgres").c_str());
    PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Read before PQfinish, which frees the connection that holds the message.
    const std::string message = PQerrorMessage(admin);
    PQclear(result);
    PQfinish(admin);
    if (!made)
        throw std::runtime_error("cannot create a test database: " + message);
    return name;
}

} // namespace tqxtest
