/*
 * Fetches the bytes of one blob through Firebird's own client interface, so that tests can compare
 * stored content without going through the dataset. A connection opened here supplies the master
 * interface and the attachment. Transaction, statement, cursor and blob are then opened in that
 * order and closed in reverse, all inside one fbCall with one status wrapper.
 */
#include "blob_reader.h"

#include "data/client_library.h"
#include "data/connection.h"
#include "data/fb_call.h"
#include "sample_db.h"

#include <firebird/Interface.h>

#include <cstring>
#include <vector>

using namespace Firebird;

namespace qen::test {

QByteArray readBlob(const QString& databasePath, std::int64_t tt)
{
    TConnection cnn;
    cnn.setDatabase(databasePath);
    cnn.setPassword(kTestPassword);
    cnn.open();
    IMaster* master = cnn.master();
    return fbCall(master, [&](ThrowStatusWrapper& st) {
        ITransaction* tra = cnn.attachment()->startTransaction(&st, 0, nullptr);
        IStatement* stmt = cnn.attachment()->prepare(&st, tra, 0, "SELECT DULIEU FROM DMDV WHERE TT = ?", 3,
                                                     IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt->getInputMetadata(&st);
        IMessageMetadata* out = stmt->getOutputMetadata(&st);
        // The vector starts zeroed, so the parameter's null flag already reads as "not null" and
        // only the value has to be copied in.
        std::vector<unsigned char> inBuf(in->getMessageLength(&st));
        std::memcpy(inBuf.data() + in->getOffset(&st, 0), &tt, sizeof tt);
        std::vector<unsigned char> outBuf(out->getMessageLength(&st));
        IResultSet* rs = stmt->openCursor(&st, tra, in, inBuf.data(), out, 0);
        QByteArray content;
        // With no row for this TT the result stays an empty array, the same as for an empty blob.
        if (rs->fetchNext(&st, outBuf.data()) == IStatus::RESULT_OK) {
            ISC_QUAD id;
            std::memcpy(&id, outBuf.data() + out->getOffset(&st, 0), sizeof id);
            IBlob* blob = cnn.attachment()->openBlob(&st, tra, &id, 0, nullptr);
            char chunk[32768];
            unsigned got = 0;
            for (;;) {
                // RESULT_SEGMENT means the segment was longer than the buffer and goes on in the
                // next call, so it still carries bytes to keep.
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                    break;
                content.append(chunk, got);
            }
            blob->close(&st);
        }
        rs->close(&st);
        in->release();
        out->release();
        stmt->free(&st);
        tra->commit(&st);
        return content;
    });
}

} // namespace qen::test
