#pragma once

#include "audit/fleet/StoreConnection.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tqxtest {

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

// Each test gets a fresh database on the program's shared server, with the fleet schema.
class FleetStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    quernal::StoreConnection connect() const { return quernal::StoreConnection::Connect(url); }
    // The same database as another role (the socket trusts every role; TLS tests use passwords).
    std::string urlAs(const std::string& role) const { return url + " user=" + role; }
    // Rows of a fleet table for a machine key; live: only those the PC holds now.
    std::int64_t central(const char* table, const std::string& machineKey, bool live = true) const;
    std::string url;
};

// An audit trail in a program folder as scans leave it: per file one FilesDiag, three FileLog,
// one FileInfo and one FileComp row, plus what the sync must carry exactly: a path that is not
// UTF-8, a NULL, and two FileLog rows that are equal in every field.
void FillAuditTrail(const TempProgramFolder& folder, int files);

// Runs body in a child process, as a sync that a fault point can kill: the child's exit code,
// which is the fault point's own, 3 when body threw, 0 when it ran to its end, -1 when the
// child died otherwise.
int ExitCodeInChild(const std::function<void()>& body);

// Rows of a local table.
std::int64_t LocalRows(const TempProgramFolder& folder, quernal::AuditDb db, const char* table);

} // namespace tqxtest
