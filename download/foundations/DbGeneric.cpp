#include "download/foundations/DbGeneric.h"

#include <exception>
#include <new>

#include "download/foundations/PathHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace scarvon {

CDbGeneric::CDbGeneric(std::string folder, std::string fileName, BOOL keepOpen, bool reportMissingFile)
    : m_strFolder(AddTrailingBackslash(folder)), m_strFileName(std::move(fileName)),
      m_bReportMissingFile(reportMissingFile) {
    m_bKeepOpen = keepOpen;
}

CDbGeneric::~CDbGeneric() {
    Shutdown();
}

std::string CDbGeneric::DamagedText(const std::string& cause) const {
    return "The file is damaged: " + cause + ".";
}

std::string CDbGeneric::TableUnreadableText(const std::string& table, const std::string& cause) const {
    return "The table " + table + " cannot be read: " + cause + ".";
}

std::string CDbGeneric::OpenFailureHead() const {
    return "ERROR opening QIR Database '" + m_strFileName + "'\nin folder '" + m_strFolder + "'.";
}

int CDbGeneric::Open(BOOL readTables, BOOL readColumns) {
    m_bConnectFailed = false;
    m_bDamaged = false;
    m_strFailure.clear();
    const std::string head = OpenFailureHead();
    bool report = true, catalogueRead = false;
    try {
        if (!Connect(m_strFolder, m_strFileName, FALSE, FALSE)) {
            m_bConnectFailed = true;
            const bool missing = !FileExists(m_strFolder + m_strFileName);
            m_strFailure =
                head + (missing ? "\n\nThe file does not exist." : "\n\nThe file cannot be opened.");
            report = !missing || m_bReportMissingFile;
        } else {
            // Everything the opening reads is read in one transaction: one lock, one view.
            BeginTrans();
            if (readTables) catalogueRead = ReadTableCatalog(readColumns) != 0;
            // A file whose pages do not all read is not read at all: half a
            // database would pass for a whole one.
            if (ChecksWholeOnOpen()) {
                const std::string damage = QuickCheck();
                if (!damage.empty()) {
                    m_bConnectFailed = true;
                    m_strFailure = head + "\n\n" + DamagedText(damage);
                }
            }
        }
    } catch (const CDBException& e) {
        m_bConnectFailed = true;
        m_strFailure = head + platform::Format("\nReturn code: %d\n%s\n%s", static_cast<int>(e.m_nRetCode),
                                               e.m_strError.c_str(), e.m_strStateNativeOrigin.c_str());
    } catch (const std::bad_alloc& e) {
        m_bConnectFailed = true;
        m_strFailure = head + "\n\n" + platform::TruncateUtf8(e.what(), 255);
    }
    if (m_bConnectFailed) {
        m_bDamaged = FileExists(m_strFolder + m_strFileName);
        try {
            if (IsOpen() && InTransaction()) Rollback();
            Close();
        } catch (const CDBException&) {
        }
        if (report) {
            AfxMessageBox(m_strFailure, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
            m_failureJustTold = true;
        }
    }
    m_recordsets.clear();
    m_maps.clear();
    m_tableMissing.clear();
    LoadTables();
    // The tables the file does not hold (all of them, in an empty file or
    // another database's) are told at once in the one message of the
    // opening, naming the database, rather than each by its record set.
    if (!m_bConnectFailed && catalogueRead) {
        std::string missing;
        std::size_t missingCount = 0;
        for (const auto& recordset : m_recordsets) {
            const bool held = recordset && HoldsTable(recordset->GetTableName());
            m_tableMissing.push_back(!held);
            if (held || !recordset) continue;
            missing += (missing.empty() ? "" : ", ") + recordset->GetTableName();
            ++missingCount;
        }
        if (missingCount > 0) {
            m_bDamaged = true;
            m_strFailure =
                head + "\n\n" +
                (missingCount == m_recordsets.size() ? std::string("The file holds none of its tables.")
                                                     : "The file lacks its tables " + missing + ".");
            AfxMessageBox(m_strFailure, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
            m_failureJustTold = true;
        }
    }
    // Nothing can be read from a file that is not there: the maps stay empty.
    if (!m_bConnectFailed) {
        // A database checked whole tells its unreadable tables itself, at once.
        if (ChecksWholeOnOpen())
            for (const auto& recordset : m_recordsets)
                if (recordset) recordset->SetShowOpenMessage(FALSE);
        LoadAll();
        if (ChecksWholeOnOpen()) {
            std::string unreadable;
            for (std::size_t i = 0; i < m_recordsets.size(); ++i) {
                const auto& recordset = m_recordsets[i];
                if (!recordset || recordset->GetFailure().empty()) continue;
                if (i < m_tableMissing.size() && m_tableMissing[i]) continue;
                unreadable += "\n" + TableUnreadableText(recordset->GetTableName(), recordset->GetFailure());
            }
            if (!unreadable.empty()) {
                m_bDamaged = true;
                m_strFailure = head + "\n" + unreadable;
                AfxMessageBox(m_strFailure, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
                m_failureJustTold = true;
            }
        }
        try {
            if (InTransaction()) CommitTrans();
        } catch (const CDBException&) {
        }
    }
    if (!m_bKeepOpen) {
        FreeTables();
        try {
            Close();
        } catch (const CDBException&) {
        }
    }
    return 1;
}

void CDbGeneric::AddTable(CRecGeneric* recordset, XMapStructRec* map) {
    m_recordsets.emplace_back(recordset);
    m_maps.push_back(map);
}

void CDbGeneric::LoadAll() {
    // A table that cannot be opened (its record set says so) leaves the file
    // damaged; one the file does not hold (told already) is not tried.
    for (std::size_t i = 0; i < m_recordsets.size() && i < m_maps.size(); ++i) {
        if (i < m_tableMissing.size() && m_tableMissing[i]) continue;
        if (!m_recordsets[i] || !m_maps[i]) continue;
        // A row that could not be fetched leaves the table half read: damaged too.
        if (m_recordsets[i]->LoadInto(*m_maps[i]) == 0 || !m_recordsets[i]->GetFailure().empty())
            m_bDamaged = true;
    }
}

bool CDbGeneric::HoldsTable(const std::string& table) const {
    for (const auto& [number, value] : m_mapTables.GetItems()) {
        const auto* info = static_cast<const NS_Db060203::tagTABELLA_INFO*>(value);
        if (info && platform::EqualsNoCase(info->name, table)) return true;
    }
    return false;
}

void CDbGeneric::FreeTables() {
    m_recordsets.clear();
}

void CDbGeneric::Shutdown() {
    for (XMapStructRec* map : m_maps)
        if (map) map->DeleteAll();
    // The maps are the concrete database's; once emptied they are forgotten,
    // so a second Shutdown (the base's destructor) does not reach them.
    m_maps.clear();
    FreeTables();
    try {
        Close();
    } catch (const CDBException&) {
    }
}

} // namespace scarvon
