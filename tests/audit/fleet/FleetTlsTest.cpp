#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetSync.h"
#include "tests/audit/fleet/FleetTestSupport.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

// A throwaway CA made here with openssl, a server certificate it signs for "localhost", and a
// second CA that signed nothing of this server.
class ThrowawayCa {
public:
    ThrowawayCa()
    {
        m_folder.write("san.ext", "subjectAltName=DNS:localhost\n");
        const std::string at = m_folder.path();
        const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        m_made = Run(Joined({"req", "-x509"}, key, {"-keyout", at + "ca.key", "-out", at + "ca.crt", "-days", "2",
                                                    "-subj", "/CN=Throwaway fleet CA"})) &&
                 Run(Joined({"req", "-x509"}, key, {"-keyout", at + "other.key", "-out", at + "other.crt", "-days",
                                                    "2", "-subj", "/CN=Another CA"})) &&
                 Run(Joined({"req"}, key, {"-keyout", at + "server.key", "-out", at + "server.csr", "-subj",
                                           "/CN=localhost"})) &&
                 Run({"x509", "-req", "-in", at + "server.csr", "-CA", at + "ca.crt", "-CAkey", at + "ca.key",
                      "-CAcreateserial", "-out", at + "server.crt", "-days", "2", "-extfile", at + "san.ext"});
    }
    bool made() const { return m_made; }
    std::string file(const char* name) const { return m_folder.path() + name; }

private:
    static std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& middle,
                                           const std::vector<std::string>& tail)
    {
        head.insert(head.end(), middle.begin(), middle.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
    static bool Run(const std::vector<std::string>& arguments)
    {
        return tqxtest::RunCommand("/usr/bin/openssl", arguments).exitCode == 0;
    }
    tqxtest::TempFolder m_folder;
    bool m_made = false;
};

constexpr const char* kPassword = "Tls-S3cret";

// One server with TLS on loopback for the suite; a PC role with a SCRAM password.
class FleetTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ca = std::make_unique<ThrowawayCa>();
        if (!s_ca->made()) {
            s_whyNot = "openssl could not make the throwaway CA";
            return;
        }
        const tqxtest::ServerTls tls{s_ca->file("server.crt"), s_ca->file("server.key")};
        s_server = tqxtest::PostgresServer::Start(s_whyNot, {}, &tls);
        if (!s_server)
            return;
        s_database = s_server->CreateDatabase();
        StoreConnection owner = StoreConnection::Connect(s_server->Url(s_database));
        CreateFleetSchema(owner);
        AddPcRole(owner, "pc_tls", "key-tls");
        owner.execute(std::string("ALTER ROLE pc_tls PASSWORD '") + kPassword + "'");
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_ca.reset();
    }
    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << s_whyNot;
    }

    static std::string url(const std::string& host, const std::string& rootCertificate)
    {
        return "host=" + host + " hostaddr=127.0.0.1 port=" + std::to_string(s_server->port()) + " dbname=" +
               s_database + " user=pc_tls sslmode=verify-full sslrootcert=" + rootCertificate;
    }

    tqxtest::ScopedEnv m_password{"PGPASSWORD", kPassword};
    static inline std::unique_ptr<ThrowawayCa> s_ca;
    static inline std::unique_ptr<tqxtest::PostgresServer> s_server;
    static inline std::string s_database;
    static inline std::string s_whyNot;
};

TEST_F(FleetTlsTest, APcSyncsOverAVerifiedConnectionWithItsPassword)
{
    tqxtest::TempProgramFolder folder;
    tqxtest::FillAuditTrail(folder, 2);
    StoreConnection store = StoreConnection::Connect(url("localhost", s_ca->file("ca.crt")));
    StoreResult session = store.execute("SELECT ssl, current_user FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
    EXPECT_EQ(session.text(0, 0), "t");
    EXPECT_EQ(session.text(0, 1), "pc_tls");
    EXPECT_EQ(SyncToFleet(store, {folder.path(), "key-tls", "PC1"}).sent(), 2 * 6 + 4);
    StoreConnection owner = StoreConnection::Connect(s_server->Url(s_database));
    EXPECT_EQ(owner.execute("SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid WHERE rolname = 'pc_tls'")
                  .text(0, 0),
              "t");
}

TEST_F(FleetTlsTest, AWrongCaHostNameOrPasswordIsRefusedClearly)
{
    struct Case {
        std::string url;
        const char* says;
        bool certificate;   // the message says what to check of the certificate
    };
    const Case cases[] = {
        {url("localhost", s_ca->file("other.crt")), "certificate verify failed", true},
        {url("fleet.example", s_ca->file("ca.crt")), "does not match host name", true},
        {url("localhost", s_ca->file("ca.crt")) + " sslmode=disable", "no pg_hba.conf entry", false},
    };
    for (const Case& c : cases) {
        try {
            StoreConnection::Connect(c.url);
            ADD_FAILURE() << "connected: " << c.url;
        } catch (const FleetError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find("The server's certificate was not accepted") != std::string::npos, c.certificate)
                << message;
            EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
        }
    }
    tqxtest::ScopedEnv wrong("PGPASSWORD", "not-the-password");
    try {
        StoreConnection::Connect(url("localhost", s_ca->file("ca.crt")));
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const FleetError& error) {
        EXPECT_NE(std::string(error.what()).find("password authentication failed for user \"pc_tls\""),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
