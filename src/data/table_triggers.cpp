#include "data/table_triggers.h"

#include "data/connection.h"
#include "data/fb_call.h"
#include "data/transaction.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace qen {

int userTriggerCount(TConnection& connection, TTransaction& transaction, const QString& table)
{
    transaction.start();
    // The CAST makes the parameter a VARCHAR, whose value is a length followed by the bytes; the
    // code below fills it in that layout. The name is compared as given, without changing its
    // case.
    static const char kSql[] = "SELECT COUNT(*) FROM RDB$TRIGGERS "
                               "WHERE RDB$RELATION_NAME = CAST(? AS VARCHAR(63)) "
                               "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
    const QByteArray name = table.toUtf8();
    return fbCall(connection.master(), [&](ThrowStatusWrapper& st) {
        fb::Handle<IStatement> stmt(
            connection.attachment()->prepare(&st, transaction.handle(), 0, kSql, 3, IStatement::PREPARE_PREFETCH_METADATA));
        const fb::Handle<IMessageMetadata> in(stmt->getInputMetadata(&st));
        const fb::Handle<IMessageMetadata> out(stmt->getOutputMetadata(&st));
        // Zero filling also leaves the parameter's null indicator at "not null".
        std::vector<unsigned char> inBuf(in->getMessageLength(&st), 0);
        std::vector<unsigned char> outBuf(out->getMessageLength(&st), 0);
        const unsigned capacity = in->getLength(&st, 0);
        // Counted in UTF-8 bytes and capped at the field's size, so a long name cannot run past
        // the buffer.
        const auto length = static_cast<ISC_USHORT>(std::min<qsizetype>(name.size(), capacity));
        unsigned char* at = inBuf.data() + in->getOffset(&st, 0);
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + sizeof length, name.constData(), length);
        stmt->execute(&st, transaction.handle(), in.get(), inBuf.data(), out.get(), outBuf.data());
        // A successful free() also releases the interface, so the handle must forget its pointer
        // or it would be released twice.
        stmt->free(&st);
        stmt.forget();
        // COUNT(*) is a BIGINT in dialect 3, an INTEGER in dialect 1.
        const unsigned char* value = outBuf.data() + out->getOffset(&st, 0);
        if (out->getType(&st, 0) == SQL_LONG) {
            ISC_LONG count = 0;
            std::memcpy(&count, value, sizeof count);
            return static_cast<int>(count);
        }
        ISC_INT64 count = 0;
        std::memcpy(&count, value, sizeof count);
        return static_cast<int>(count);
    });
}

} // namespace qen
