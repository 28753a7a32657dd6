// search_bench [--units N[,N...]] [--text T] [--rounds R] [--folder DIR] [--each]
//
// The search panel of the unit grid as the operator types in it: the real
// grid (DBGridEh1) over the real dataset, opened on a sample master of N
// units (10,000 and 100,000 by default; 1,000,000 takes about two minutes to
// make), in a window on the offscreen platform unless QT_QPA_PLATFORM names
// another. Types T (default "hoạch 7") key by key into the search field with
// Qt Test's key events, then deletes it with Backspace, R rounds (3); each
// keystroke is timed from the key event sent to the end of the grid's
// repaint that follows it. A plain line edit in the same window, typed the
// same way in the same run, is the baseline. Reports per size the median,
// mean and slowest keystroke, typing and deleting, and the ratio of medians
// to the line edit's; after each key of the first round it checks that the
// grid shows exactly the rows the search rule passes. --each prints every
// keystroke's time too.
#include "bench_process.h"
#include "bench_scratch.h"
#include "common/engine_process.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "data/unit_filter.h"
#include "platform/hardware_threads.h"
#include "widgets/grid/dbgrideh.h"
#include "widgets/grid/grid_view.h"
#include "widgets/grid/unit_grid_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-not-checked");

struct Options {
    std::vector<int> sizes{10000, 100000};
    QString text = QStringLiteral("hoạch 7");
    int rounds = 3;
    std::string folder;
    bool each = false;
};

const char kUsage[] =
    "usage: search_bench [--units N[,N...]] [--text T] [--rounds R] [--folder DIR] [--each]\n"
    "  --units   sizes of the sample masters, comma-separated (10000,100000)\n"
    "  --text    what is typed, then deleted, each round (\"ho\xe1\xba\xa1""ch 7\")\n"
    "  --rounds  rounds per size (3)\n"
    "  --folder  where the samples are made, in a folder of their own that is\n"
    "            removed at the end or when the bench is stopped ($TMPDIR or /tmp)\n"
    "  --each    print every keystroke's time as well\n";

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "search_bench: %s\n%s", why, kUsage);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (a == "--each") {
            o.each = true;
            continue;
        }
        if (i + 1 >= argc)
            usage(("missing value after " + a).c_str());
        const QString v = QString::fromLocal8Bit(argv[++i]);
        if (a == "--units") {
            o.sizes.clear();
            for (const QString& n : v.split(u',', Qt::SkipEmptyParts))
                o.sizes.push_back(n.toInt());
            if (o.sizes.empty() || *std::min_element(o.sizes.begin(), o.sizes.end()) < 1)
                usage("--units wants positive numbers");
        } else if (a == "--text") {
            o.text = v;
        } else if (a == "--rounds") {
            o.rounds = std::max(1, v.toInt());
        } else if (a == "--folder") {
            o.folder = argv[i];
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    if (o.text.isEmpty())
        usage("--text wants some text");
    return o;
}

// Notes a paint of the widget watched.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

Qt::Key keyOf(QChar c)
{
    if (c.isDigit() || (c.unicode() >= 'a' && c.unicode() <= 'z'))
        return static_cast<Qt::Key>(c.toUpper().unicode());
    if (c == u' ')
        return Qt::Key_Space;
    return Qt::Key_unknown;
}

// One key to `edit`, timed to the end of the repaint of `painted` it causes.
double timeKey(QLineEdit* edit, PaintWatch& watch, QChar typed)
{
    QCoreApplication::processEvents(); // nothing left over from before
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    if (typed.isNull())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::sendKeyEvent(QTest::Click, edit, keyOf(typed), QString(typed), Qt::NoModifier);
    while (!watch.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (timer.elapsed() > 10000)
            throw std::runtime_error("no repaint within 10 s of a key");
    }
    return timer.nsecsElapsed() / 1e6;
}

struct Keys {
    std::vector<double> typing, deleting;
};

struct Summary {
    double median = 0, mean = 0, slowest = 0;
};

Summary summarize(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()), v.back()};
}

int passing(const std::vector<qen::UnitRow>& rows, const QString& text)
{
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [&](const qen::UnitRow& r) { return qen::unitRowPasses(r, text); }));
}

// Types the text and deletes it, `rounds` times; `check` after each key of the first round.
Keys typeRounds(QLineEdit* edit, PaintWatch& watch, const QString& text, int rounds,
                const std::function<void()>& check)
{
    Keys keys;
    for (int r = 0; r < rounds; ++r) {
        for (QChar c : text) {
            keys.typing.push_back(timeKey(edit, watch, c));
            if (r == 0 && check)
                check();
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            keys.deleting.push_back(timeKey(edit, watch, QChar()));
            if (r == 0 && check)
                check();
        }
    }
    return keys;
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& plain)
{
    const Summary a = summarize(ours), b = summarize(plain);
    std::printf("  %-8s search panel median %7.2f ms, mean %7.2f, slowest %7.2f; plain line edit median %5.2f ms, "
                "slowest %5.2f; ratio of medians %.1f\n",
                what, a.median, a.mean, a.slowest, b.median, b.slowest, a.median / b.median);
}

void benchSize(const std::string& folder, int units, const Options& o)
{
    const QString path = QString::fromStdString(folder) + QStringLiteral("/units-%1.E").arg(units);
    std::printf("%d units: making the sample...\n", units);
    std::fflush(stdout);
    qen::bench::runProcess(QStringLiteral(MAKE_SAMPLE_DB),
                           {"--out", path, "--units", QString::number(units), "--blob-bytes", "16"});
    qen::TConnection cnn;
    qen::TTransaction trans(cnn);
    qen::TUnitDataSet qdmdv(cnn, trans);
    cnn.setDatabase(path);
    cnn.setPassword(kPassword);
    cnn.open();
    QElapsedTimer reading;
    reading.start();
    qen::UnitRowList rows = qdmdv.readRows();
    const double readMs = reading.nsecsElapsed() / 1e6;
    std::vector<qen::UnitRow> reference;
    for (size_t i = 0; i < rows.storedCount(); ++i)
        reference.push_back(rows.stored(i));
    QElapsedTimer opening;
    opening.start();
    qdmdv.openWith(std::move(rows));
    const double openMs = opening.nsecsElapsed() / 1e6;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(&window);
    auto* grid = new qen::TDBGridEh(&window);
    layout->addWidget(plain);
    layout->addWidget(grid, 1);
    grid->setDataset(&qdmdv);
    window.resize(916, 489); // the program window's size as it opens
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window was not shown");
    PaintWatch gridPaints(grid->view()->viewport());
    PaintWatch plainPaints(plain);

    const auto check = [&] {
        const int expected = passing(reference, grid->searchEdit()->text());
        if (qdmdv.rowCount() != expected || grid->model()->rowCount() != expected)
            throw std::runtime_error(QStringLiteral("\"%1\": the grid shows %2 rows, the rule passes %3")
                                         .arg(grid->searchEdit()->text())
                                         .arg(qdmdv.rowCount())
                                         .arg(expected)
                                         .toStdString());
    };
    grid->searchEdit()->setFocus();
    const Keys ours = typeRounds(grid->searchEdit(), gridPaints, o.text, o.rounds, check);
    plain->setFocus();
    const Keys theirs = typeRounds(plain, plainPaints, o.text, o.rounds, {});
    std::printf("%d units (read and folded in %.0f ms, in the program on the worker's thread; the list filled in "
                "%.0f ms), \"%s\" typed and deleted %d times:\n",
                units, readMs, openMs, qPrintable(o.text), o.rounds);
    report("typing", ours.typing, theirs.typing);
    report("deleting", ours.deleting, theirs.deleting);
    std::vector<double> all = ours.typing, plainAll = theirs.typing;
    all.insert(all.end(), ours.deleting.begin(), ours.deleting.end());
    plainAll.insert(plainAll.end(), theirs.deleting.begin(), theirs.deleting.end());
    report("all keys", all, plainAll);
    if (o.each) {
        const qsizetype n = o.text.size();
        for (size_t k = 0; k < ours.typing.size(); ++k)
            std::printf("    round %d \"%s\": typed %7.2f ms, then deleted %7.2f ms\n", static_cast<int>(k / n + 1),
                        qPrintable(o.text.left(k % n + 1)), ours.typing[k], ours.deleting[(k / n + 1) * n - k % n - 1]);
    }
    std::fflush(stdout);
    window.close();
    cnn.close();
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const std::string folder = qen::bench::enterScratch("search_bench", {options.folder}).front();
    qen::prepareEngineProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("hardware threads: %u; platform %s\n", qen::platform::hardwareThreads(),
                qPrintable(QGuiApplication::platformName()));
    try {
        for (int units : options.sizes)
            benchSize(folder, units, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
