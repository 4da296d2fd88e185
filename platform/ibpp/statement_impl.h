// Inside the Firebird client classes: statements and blobs.
#pragma once

#include "platform/ibpp/ibpp_impl.h"

#include <cstdlib>

namespace IBPP::detail {

// An XSQLDA of a given number of variables, zero-filled.
class Sqlda {
public:
    explicit Sqlda(int count = 1) { Resize(count); }
    void Resize(int count);
    XSQLDA* get() const { return m_sqlda.get(); }
    XSQLDA* operator->() const { return m_sqlda.get(); }

private:
    // An XSQLDA is a header followed by a run-time number of XSQLVAR entries, a size that new and
    // delete cannot express. The memory has to come from malloc or calloc for this deleter to
    // match it.
    struct Free {
        void operator()(XSQLDA* p) const { std::free(p); }
    };
    std::unique_ptr<XSQLDA, Free> m_sqlda;
};

// A new blob goes through Create, Write and Close, and its identifier can then be bound to a
// parameter. An existing one takes its identifier from a column and goes through Open, Read and
// Close.
class BlobImpl : public IBlob {
public:
    BlobImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr);
    ~BlobImpl() override;

    void Create() override;
    void Write(const void* bytes, size_t count) override;
    void Close() override;
    void Cancel() override;
    void Open() override;
    void Info(int64_t* size, int32_t* largest, int32_t* segments) override;
    size_t Read(void* buffer, size_t count) override;
    void Load(std::string& bytes) override;
    void Save(const std::string& bytes) override;

    // The blob a column names.
    void SetId(const ISC_QUAD& id);
    // The identifier of a written blob; LogicException when there is none.
    const ISC_QUAD& Id(const char* origin) const;

private:
    // Sharing ownership keeps both objects in existence as long as the blob, but does not keep the
    // database connected or the transaction started.
    std::shared_ptr<DatabaseImpl> m_db;
    std::shared_ptr<TransactionImpl> m_tr;
    isc_blob_handle m_handle = 0;
    ISC_QUAD m_id{};
    // Kept apart from m_id, because the zero-filled start value alone does not say whether an
    // identifier was assigned.
    bool m_hasId = false;
    bool m_writing = false;
};

class StatementImpl : public IStatement {
public:
    StatementImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr);
    ~StatementImpl() override;

    Database DatabasePtr() const override { return m_db; }
    Transaction TransactionPtr() const override { return m_tr; }
    void Prepare(const std::string& sql) override;
    void Execute() override;
    void Execute(const std::string& sql) override;
    void CursorExecute(const std::string& cursor) override;
    void CursorExecute(const std::string& cursor, const std::string& sql) override;
    bool Fetch() override;
    void Close() override;
    StatementType Type() const override { return m_type; }
    const std::string& Sql() const override { return m_sql; }
    int AffectedRows() override;
    // sqld is the number of variables the server described, so it counts only once a statement is
    // prepared; until then the answer is 0.
    int Parameters() const override { return m_prepared ? m_in->sqld : 0; }
    int Columns() const override { return m_prepared ? m_out->sqld : 0; }
    std::string ColumnName(int column) const override;
    int ColumnNum(const std::string& name) const override;

    void SetNull(int param) override;
    void Set(int param, bool value) override;
    void Set(int param, int16_t value) override;
    void Set(int param, int32_t value) override;
    void Set(int param, int64_t value) override;
    void Set(int param, double value) override;
    void Set(int param, const std::string& value) override;
    // Without this overload a string literal would end up in the bool one: pointer to bool is a
    // standard conversion and wins over the conversion to std::string.
    void Set(int param, const char* value) override;
    void Set(int param, const void* bytes, size_t count) override;
    void Set(int param, const Timestamp& value) override;
    void Set(int param, const Blob& value) override;

    bool IsNull(int column) const override;
    bool Get(int column, bool& value) const override;
    bool Get(int column, int16_t& value) const override;
    bool Get(int column, int32_t& value) const override;
    bool Get(int column, int64_t& value) const override;
    bool Get(int column, double& value) const override;
    bool Get(int column, float& value) const override;
    bool Get(int column, std::string& value) const override;
    bool Get(int column, char* buffer, size_t capacity) const override;
    bool Get(int column, Timestamp& value) const override;
    bool Get(int column, Blob& value) const override;

    // The database goes away: forget the handle without raising.
    void Abandon();

private:
    // Owns the bytes of one bound value. The indicator alone cannot tell a parameter bound to NULL
    // from one not bound yet, since both read -1; the set flag makes that difference, and
    // executing with an unset parameter raises LogicException.
    struct Param {
        std::vector<int64_t> data;  // 8-byte aligned
        short ind = -1;
        bool set = false;
    };
    void CloseCursor();
    void RunPrepared(const char* origin);
    // The origin names the public method on whose behalf the check runs, such as
    // "Statement::Prepare", and is what an exception reports as its Origin().
    void CheckPrepared(const char* origin) const;
    XSQLVAR& ParamVar(int param, const char* origin);
    // Binds a value of the given type; subtype and scale as given.
    void Bind(int param, short type, short subtype, const void* bytes, size_t count, const char* origin);
    // The column of the current row; LogicException when none.
    const XSQLVAR& Column(int column, const char* origin) const;
    // An exact number of an integer column: value and scale; false for other
    // types.
    bool ReadInteger(const XSQLVAR& var, int64_t& value, int& scale) const;
    // The range is that of the caller's type: a BIGINT of -9223372036854775808 read into an
    // int16_t raises LogicException and is not cut down.
    int64_t GetInteger(int column, const char* origin, int64_t low, int64_t high, bool& isNull) const;
    int InfoValue(char item) const;

    std::shared_ptr<DatabaseImpl> m_db;
    std::shared_ptr<TransactionImpl> m_tr;
    isc_stmt_handle m_handle = 0;
    std::string m_sql;
    StatementType m_type = StatementType::Unknown;
    Sqlda m_in;
    Sqlda m_out;
    // Held separately from m_in because a bind brings its own type, for example text for a NUMERIC
    // parameter.
    std::vector<XSQLVAR> m_described;  // the parameters as the server described them
    std::vector<Param> m_params;
    // An XSQLVAR holds bare pointers to its data and indicator. Resizing these vectors while m_out
    // points into them would leave those pointers dangling.
    std::vector<std::vector<int64_t>> m_outData;
    std::vector<short> m_outInd;
    bool m_prepared = false;
    bool m_cursorOpen = false;
    bool m_rowReady = false;
    bool m_pendingRow = false;
};

}  // namespace IBPP::detail
