#include "binderdb/usersets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/sandorianqueryset.h"
#include "platform/ado/recordset.h"

using namespace bndSchema;

namespace {

std::string XmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// ---- users ----------------------------------------------------------------------

int32_t CBinderUserBase::SetUserTypeFromRole(int32_t role) {
    if (role >= 1 && role <= 6)
        m_nUserType = 6 - role;
    return m_nUserType;
}

std::string UserDisplayName(const std::string& first, const std::string& last) {
    if (first.empty())
        return last;
    if (last.empty())
        return first;
    return first + " " + last;
}

CUserQuerySet::CUserQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < QvUser::ColumnCount; ++c)
        AddField(kQvUser, c);
    SetSortOrder(kQvUser, QvUser::UserId, sort);
}

bool CUserQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kQvUser, QvUser::UserId));
    m_nRepUserId = static_cast<uint32_t>(GetFieldLong(kQvUser, QvUser::UserRepUserId));
    m_strLastName = GetFieldString(kQvUser, QvUser::UserLastName);
    m_strFirstName = GetFieldString(kQvUser, QvUser::UserFirstName);
    m_strPassword = GetFieldString(kQvUser, QvUser::UserPassword);
    m_strUserName = GetFieldString(kQvUser, QvUser::UserUserName);
    m_strGUID = GetFieldString(kQvUser, QvUser::UserGUID);
    m_strDisplayName = UserDisplayName(m_strFirstName, m_strLastName);
    return true;
}

bool CUserQuerySet::SetDataToRecordset() {
    if (m_strGUID.empty())
        bnd::MakeGuidText(m_strGUID);
    // No identity column: the id is written.
    return SetFieldLong(static_cast<long>(m_nCurrentRowId), kQvUser, QvUser::UserId) &&
           SetFieldLong(static_cast<long>(m_nRepUserId), kQvUser, QvUser::UserRepUserId) &&
           SetFieldString(m_strLastName, kQvUser, QvUser::UserLastName) &&
           SetFieldString(m_strFirstName, kQvUser, QvUser::UserFirstName) &&
           SetFieldString(m_strPassword, kQvUser, QvUser::UserPassword) &&
           SetFieldString(m_strUserName, kQvUser, QvUser::UserUserName) &&
           SetFieldString(m_strGUID, kQvUser, QvUser::UserGUID);
}

void CUserQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nRepUserId = 0;
    m_strLastName.clear();
    m_strFirstName.clear();
    m_strPassword.clear();
    m_strUserName.clear();
    m_strGUID.clear();
    m_strDisplayName.clear();
}

CUserByIdQuerySet::CUserByIdQuerySet(CBinderDB* db, uint32_t userId, CSortInfo* sort) : CUserQuerySet(db, sort) {
    CDataRestriction r(kQvUser, QvUser::UserId, static_cast<long>(userId));
    AddModifier(&r);
}

void CUserByIdQuerySet::SetFromUser(const CBinderUserBase& user) {
    m_nCurrentRowId = user.m_nUserId;
    m_nRepUserId = user.m_nRepUserId;
    m_strLastName = user.m_strLastName;
    m_strFirstName = user.m_strFirstName;
    m_strDisplayName = user.m_strDisplayName;
    m_strPassword = user.m_strPassword;
    m_strUserName = user.m_strUserName;
    m_strGUID = user.m_strGUID;
}

// ---- linked documents -----------------------------------------------------------

CTxLinkedDocCount::CTxLinkedDocCount(CBinderDB* db, uint32_t transcriptId) : CBinderQuerySet(db, 1) {
    AddField(kStructure, Structure::DocumentId);
    m_bCountMode = true;  // COUNT(*) over Structure alone
    CDataRestriction byTranscript(kStructure, Structure::TranscriptId, static_cast<long>(transcriptId));
    AddModifier(&byTranscript);
    CDataRestriction outer(kStructure, Structure::DocumentId, kDocument, Document::DocumentId, kOpColumnEquals);
    AddModifier(&outer);
}

CBasicTxLinkedDocListQuerySet::CBasicTxLinkedDocListQuerySet(CBinderDB* db, uint32_t transcriptId)
    : CBinderQuerySet(db, 1), m_nTranscriptId(transcriptId) {
    AddField(kStructure, Structure::DocumentId);
    AddField(kDocument, Document::Name);
    AddField(kDocument, Document::GUID);
    CDataRestriction byTranscript(kStructure, Structure::TranscriptId, static_cast<long>(transcriptId));
    AddModifier(&byTranscript);
    CDataRestriction join(kStructure, Structure::DocumentId, kDocument, Document::DocumentId, kOpColumnEquals);
    AddModifier(&join);
    SetDistinct(true);
}

void CBasicTxLinkedDocListQuerySet::BuildSelectList(std::string& text) {
    CBinderQuerySet::BuildSelectList(text);
    CTxLinkedDocCount count(m_pBinderDB, m_nTranscriptId);
    std::string sub;
    count.BuildSQL(sub);
    text += ", (" + sub + ") AS " + GetDialect().QuoteIdentifier("LinkCount") + " ";
}

bool CBasicTxLinkedDocListQuerySet::LoadCurrentRecord() {
    m_nDocumentId = static_cast<uint32_t>(GetFieldLong(kStructure, Structure::DocumentId));
    m_nCurrentRowId = m_nDocumentId;
    m_strName = GetFieldString(kDocument, Document::Name);
    m_strGUID = GetFieldString(kDocument, Document::GUID);
    m_nLinkCount = -1;
    try {
        m_nLinkCount = static_cast<int32_t>(m_pRecordset->GetCollect(ado::Variant(std::string("LinkCount"))).AsLong());
    } catch (const ado::ComError& e) {
        SDLOG_ERROR(std::string("CBasicTxLinkedDocListQuerySet::LoadCurrentRecord: ") + e.what());
        return false;
    }
    return true;
}

CQuickTxDocRefQuerySet::CQuickTxDocRefQuerySet(CBinderDB* db, uint32_t transcriptId, uint32_t documentId)
    : CBinderQuerySet(db, 1) {
    for (int c : {Structure::TopPos, Structure::BottomPos, Structure::DisplayPosition, Structure::StructureId})
        AddField(kStructure, c);
    CDataRestriction byTranscript(kStructure, Structure::TranscriptId, static_cast<long>(transcriptId));
    AddModifier(&byTranscript);
    CDataRestriction byDocument(kStructure, Structure::DocumentId, static_cast<long>(documentId));
    AddModifier(&byDocument);
}

bool CQuickTxDocRefQuerySet::LoadCurrentRecord() {
    m_nTopPos = static_cast<uint32_t>(GetFieldLong(kStructure, Structure::TopPos));
    m_nBottomPos = static_cast<uint32_t>(GetFieldLong(kStructure, Structure::BottomPos));
    m_nDisplayPosition = static_cast<uint32_t>(GetFieldLong(kStructure, Structure::DisplayPosition));
    m_nStructureId = static_cast<uint32_t>(GetFieldLong(kStructure, Structure::StructureId));
    m_nCurrentRowId = m_nStructureId;
    return true;
}

bool CTxExhibitLinkStream::Write(std::ostream& out, uint32_t transcriptId, ITxLineText* file) {
    m_pOut = &out;
    return WriteXml(transcriptId, file);
}

bool CTxExhibitLinkStream::WriteXml(uint32_t transcriptId, ITxLineText* file) {
    if (!m_pOut)
        return false;
    CBasicTxLinkedDocListQuerySet docs(m_pDB, transcriptId);
    if (!docs.Open()) {
        SDLOG_ERROR("Failed to open CBasicTxLinkedDocListQuerySet query set.");
        return false;
    }
    if (!docs.MoveFirst()) {
        WriteLine("<GetFileTxExhibitNavOK />");
        return true;
    }
    WriteLine("<GetFileTxExhibitNavOK>");
    do {
        *m_pOut << "<Exhibit ID=\"" << docs.m_nDocumentId << "\" Name=\"" << XmlEscaped(docs.m_strName)
                << "\" GUID=\"" << XmlEscaped(docs.m_strGUID) << "\">\n";
        WriteExhibitLinks(transcriptId, docs.m_nDocumentId, file);
        WriteLine("</Exhibit>");
    } while (docs.MoveNext());
    WriteLine("</GetFileTxExhibitNavOK>");
    return true;
}

void CTxExhibitLinkStream::WriteExhibitLinks(uint32_t transcriptId, uint32_t documentId, ITxLineText* file) {
    if (!m_pOut)
        return;
    CQuickTxDocRefQuerySet links(m_pDB, transcriptId, documentId);
    if (!links.Open()) {
        SDLOG_ERROR("Failed to open CQuickTxDocRefQuerySet.");
        return;
    }
    auto page = [](uint32_t p) { return p >> 16; };
    auto line = [](uint32_t p) { return (p >> 8) & 0xFFu; };
    auto column = [](uint32_t p) { return p & 0xFFu; };
    for (bool ok = links.MoveFirst(); ok; ok = links.MoveNext()) {
        const uint32_t top = links.m_nTopPos, bottom = links.m_nBottomPos, disp = links.m_nDisplayPosition;
        const std::string text = file ? file->GetLineText(page(top), line(top)) : std::string();
        *m_pOut << "<Link ExhibitLinkID=\"" << links.m_nStructureId << "\" StartPage=\"" << page(top)
                << "\" StartLine=\"" << line(top) << "\" StartPos=\"" << column(top) << "\" EndPage=\""
                << page(bottom) << "\" EndLine=\"" << line(bottom) << "\" EndPos=\"" << column(bottom)
                << "\" DispPage=\"" << page(disp) << "\" DispLine=\"" << line(disp) << "\">" << XmlEscaped(text)
                << "</Link>\n";
    }
}
