#include "tests/support/PostgresServer.h"

#include <libpq-fe.h>

#include <stdexcept>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tqxtest {

namespace {

const std::string kBin = "/usr/lib/postgresql/15/bin/";
const char* kRole = "tqx";

struct Account {
    uid_t uid;
    gid_t gid;
};

// Whom the server runs as: this user, or under root the postgres user (nobody where it lacks).
Account ServerAccount()
{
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
    const pid_t child = fork();
    if (child != 0)
        return child;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
        _exit(126);
    // Set after the change of user, which would clear it.
    if (dieWithParent)
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int Wait(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string& whyNot, const std::vector<std::string>& settings)
{
    if (access((kBin + "initdb").c_str(), X_OK) != 0 || access((kBin + "postgres").c_str(), X_OK) != 0) {
        whyNot = "no PostgreSQL 15 server in " + kBin + " (Debian package postgresql)";
        return nullptr;
    }
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    const std::string& folder = server->m_folder.path();
    const Account account = ServerAccount();
    if (geteuid() == 0 && chown(folder.c_str(), account.uid, account.gid) != 0) {
        whyNot = "cannot hand " + folder + " to the server's user";
        return nullptr;
    }
    const std::string log = folder + "server.log";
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
    for (const std::string& setting : settings)
        arguments.insert(arguments.end(), {"-c", setting});
    server->m_server = Launch(account, arguments, log, true);
    const std::string probe = server->Url("postgres");
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (PQping(probe.c_str()) == PQPING_OK)
            return server;
        int status = 0;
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
        Wait(m_server);
    }
}

std::string PostgresServer::Url(const std::string& database) const
{
    return "host=" + m_folder.path() + " user=" + kRole + " dbname=" + database;
}

std::string PostgresServer::CreateDatabase()
{
    const std::string name = "test" + std::to_string(++m_databases);
    PGconn* admin = PQconnectdb(Url("postgres").c_str());
    PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = PQerrorMessage(admin);
    PQclear(result);
    PQfinish(admin);
    if (!made)
        throw std::runtime_error("cannot create a test database: " + message);
    return name;
}

} // namespace tqxtest
