// Connection parameter sets.
#include "util/db/dbconnparams.h"

bool IDBConnParamsInterface::Equals(const IDBConnParamsInterface& other) const {
    for (const auto& p : m_params) {
        int index = -1;
        const std::string value = other.GetParam(p.m_name, index);
        if (index < 0 || value != p.m_value)
            return false;
    }
    return true;
}

std::string IDBConnParamsInterface::BuildConnectionString() const {
    std::string out;
    for (const auto& p : m_params) {
        if (!out.empty())
            out += ';';
        out += p.m_name;
        out += "=\"";
        for (char c : p.m_value) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

bool IDBConnParamsInterface::SetParam(const std::string& name, const std::string& value) {
    for (auto& p : m_params) {
        if (p.m_name != name)
            continue;
        if (p.m_value == value)
            return false;
        p.m_value = value;
        return true;
    }
    m_params.emplace_back(name, value);
    return true;
}

std::string IDBConnParamsInterface::GetParam(const std::string& name, int& index) const {
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].m_name == name) {
            index = static_cast<int>(i);
            return m_params[i].m_value;
        }
    }
    index = -1;
    return {};
}

std::string IDBConnParamsInterface::GetParam(const std::string& name) const {
    int index = -1;
    return GetParam(name, index);
}

IJetDBConnParams::IJetDBConnParams() {
    m_params = {{"Provider", "Microsoft.Jet.OLEDB.4.0"}, {"Data Source", ""}, {"User Id", "admin"}, {"Password", ""}};
}

IDBConnParamsInterface* IJetDBConnParams::Clone() const { return new IJetDBConnParams(*this); }

ISQLServerDBConnParams::ISQLServerDBConnParams() {
    m_params = {{"Provider", "SQLOLEDB"}, {"Initial Catalog", ""}, {"Data Source", ""}, {"User Id", ""}, {"Password", ""}};
}

IDBConnParamsInterface* ISQLServerDBConnParams::Clone() const { return new ISQLServerDBConnParams(*this); }

void ISQLServerDBConnParams::SetMasterLogin(const std::string& server, const std::string& user,
                                            const std::string& password) {
    SetParam("Provider", "SQLOLEDB");
    SetParam("Data Source", server);
    SetParam("User Id", user);
    SetParam("Password", password);
    SetParam("Initial Catalog", "master");
}
