#include "run/window/TForm4.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "platform/error.h"
#include "platform/files.h"
#include "run/run_control.h"
#include "run/run_values.h"
#include "run/window/pending_list.h"
#include "run/window/run_date.h"
#include "scan/backup_paths.h"
#include "scan/shared_values.h"
#include "scan/tree_walk.h"
#include "sets/profile_file.h"
#include "sets/set_file.h"
#include "ui/TForm1.h"
#include "ui/dialogs.h"
#include "ui/error_guard.h"
#include "ui/event_pump.h"
#include "ui/font_rule.h"

namespace arvento::ui {

namespace {

QString shown(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The URL of a local file from its path's bytes, so that a name that is not
// valid in the locale's encoding still names the same file.
QUrl localFileUrl(const std::string& path)
{
    QByteArray absolute = QByteArray::fromStdString(path);
    if (!absolute.startsWith('/'))
        absolute.prepend(QFile::encodeName(QDir::currentPath()) + '/');
    return QUrl::fromEncoded("file://" + absolute.toPercentEncoding("/"), QUrl::StrictMode);
}

// Runs a clean-up when the scope ends, on every way out.
template <class F>
class AtExit {
public:
    explicit AtExit(F f) : f_(std::move(f)) {}
    ~AtExit() { f_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F f_;
};

} // namespace

TForm4::TForm4(TForm1& mainForm)
    : QDialog(&mainForm, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , mainForm_(mainForm)
    , locale_(QLocale::system())
{
    setupUi(this);
    setFixedSize(472, 412);
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);

    pending_ = new PendingList(this);
    ListBox1->setModel(pending_);
    ListBox1->viewport()->installEventFilter(this);
    copyStep_ = std::make_unique<CopyStep>(static_cast<CopyView&>(*this), GuiPump());

    connect(Button4, &QPushButton::clicked, this, Guarded(this, &TForm4::Button4Click));
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm4::Button1Click));
    connect(Button3, &QPushButton::clicked, this, Guarded(this, &TForm4::Button3Click));

    Guard([this] { FormCreate(); });

    // Centred over the main window.
    move(mainForm.frameGeometry().center() - rect().center());
}

TForm4::~TForm4() = default;

void TForm4::FormCreate()
{
    ApplyFontRule(this); // Label9 keeps its own font
    // Labels that size themselves to their text, now in the window's font.
    for (QLabel* label : {Label6, Label10, Label3, Label5, Label7, Label8, Label11})
        label->adjustSize();
    // A caption that grew with the font pushes its value to the right instead
    // of running under it; the pair after "Data to copy :" moves along.
    constexpr int gap = 6;
    const auto after = [](QLabel* caption) { return caption->geometry().right() + 1 + gap; };
    const int nameRight = Label9->geometry().right();
    if (after(Label6) > Label9->x())
        Label9->setGeometry(after(Label6), Label9->y(), nameRight + 1 - after(Label6), Label9->height());
    if (after(Label3) > Label4->x())
        Label4->move(after(Label3), Label4->y());
    if (after(Label7) > Label8->x()) {
        const int shift = after(Label7) - Label8->x();
        Label8->move(Label8->x() + shift, Label8->y());
        Label11->move(Label11->x() + shift, Label11->y());
        Label12->move(Label12->x() + shift, Label12->y());
    }
    if (after(Label11) > Label12->x())
        Label12->move(after(Label11), Label12->y());
    const QString setName = mainForm_.SelectedCaption();
    Label9->setText(setName);
    setWindowTitle(setName);
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // Once the window has painted, so the list can be seen filling.
        QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
    }
}

void TForm4::FormActivate()
{
    BytesToCopy = 0;
    TotalBytes = 0;
    BytesDone = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AtExit restore([this] {
        // Close and the normal cursor come back whatever happened.
        Button3->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    Button3->setEnabled(false);
    ProgressBar2->setValue(0);

    platform::FileInfoReader files; // the walk goes directory by directory
    WalkFileList(
        CurrentSource, CurrentFilter, CurrentSubdirs,
        [this, &files](const std::string& path) {
            pending_->append(path);
            BytesToCopy += static_cast<double>(files.read(path).size);
            // Formatted and shown once per turn of the event loop, not per file.
            countsChanged_ = true;
            ShowLater();
        },
        GuiPump());
    pending_->publish();
    ShowCounts();

    TotalBytes = BytesToCopy;
    if (!pending_->empty()) {
        Button1->setEnabled(false);
        Button4->setEnabled(true);
    } else {
        SetGrowingLabel(Label12, QStringLiteral("0"));
    }
    listed_ = true;
}

void TForm4::Button4Click()
{
    // Start stays enabled after Stop/Pause while the pass finishes its file;
    // a press then must not begin a second pass inside the running one.
    if (passRunning_)
        return;
    StopRequested = 0;
    Button4->setEnabled(false);
    RunStarted = 1; // also when the check below refuses the run

    if (!EnoughFreeSpace(CurrentDestination, BytesToCopy)) {
        MessageDlgPos(QStringLiteral("Not enough space on destionation drive !"), DlgType::Error, mbOK,
                      mainForm_.MessageLeft(150), mainForm_.MessageTop(150));
        Button4->setEnabled(true);
        return;
    }
    StampDate();
    Button3->setEnabled(false);
    Button1->setEnabled(true);
    RunPass();
}

void TForm4::StampDate()
{
    const int row = mainForm_.SelectedIndex();
    if (row < 0 || row >= static_cast<int>(mainForm_.SetIds.size()))
        throw Error("No backup set is selected");
    ProfileFile file(setFilePath());
    file.WriteString(mainForm_.SetIds[static_cast<std::size_t>(row)], "date",
                     QFile::encodeName(RunDateText(QDateTime::currentDateTime())).toStdString());
    // Nothing is copied unless the stamp is on the disk.
    file.flush();
}

void TForm4::RunPass()
{
    passRunning_ = true;
    AtExit notRunning([this] { passRunning_ = false; });

    const BackupMapping mapping(CurrentSource, CurrentDestination);
    const int turns = pending_->count();
    std::exception_ptr failure;
    for (int turn = 0; turn < turns && !pending_->empty(); ++turn) {
        // Always the top entry.
        const QModelIndex top = pending_->index(0);
        ListBox1->setCurrentIndex(top);
        // Scrolled into view: the top entry is in view at the top. (scrollTo()
        // would lay out the whole list again for every entry.)
        ListBox1->verticalScrollBar()->setValue(0);
        const std::string source = pending_->entry(0);

        const std::string directory = mapping.backupDirectory(source);
        if (!platform::createDirectories(directory)) {
            ShowMessage(shown("I can't create directory :" + directory + "\r\nProcess aborted !"));
            break;
        }
        const std::string backup =
            directory + platform::kPathSeparator + source.substr(source.find_last_of(platform::kPathSeparator) + 1);
        try {
            CopyOneFile(source, backup);
        } catch (...) {
            // Ends the pass; the entry stays at the top, unaccounted.
            failure = std::current_exception();
            break;
        }
        if (PassTurnProbe)
            PassTurnProbe();

        // Unless the user picked another entry meanwhile.
        if (ListBox1->selectionModel()->isSelected(pending_->index(0)))
            pending_->removeFirst();
        ShowPendingCount();
        if (StopRequested == 1)
            break;
    }

    const std::exception_ptr flushFailure = [this]() -> std::exception_ptr {
        try {
            EndPass();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }();
    passRunning_ = false;
    for (const std::exception_ptr& e : {failure, flushFailure})
        if (e)
            Guard([&] { std::rethrow_exception(e); });
}

void TForm4::EndPass()
{
    // A finished pass is on the disk before it shows as finished; the display
    // is brought up to date even when the flush fails.
    AtExit show([this] {
        if (pending_->empty()) {
            Button1->setEnabled(false);
            Button4->setEnabled(false);
            ProgressBar2->setValue(100);
            SetGrowingLabel(Label8, MegabytesText(0));
        }
        Button3->setEnabled(true);
    });
    FlushDestination(CurrentDestination, GuiPump());
}

void TForm4::Button1Click()
{
    StopRequested = 1;
    Button1->setEnabled(false);
    Button4->setEnabled(true);
}

void TForm4::Button3Click()
{
    reject();
}

void TForm4::reject()
{
    // Escape, the window manager's close and Close all end here; the window
    // can only be closed while Close is enabled.
    if (!Button3->isEnabled())
        return;
    StopRequested = 0;
    QDialog::reject();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    if (!Button3->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // goes through reject()
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Anywhere in the list, as the list box reports it: the selected entry
        // opens, once the list has dealt with the click itself.
        QMetaObject::invokeMethod(this, [this] { Guard([this] { ListBox1DblClick(); }); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::ListBox1DblClick()
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The desktop's default application; what it makes of the file is its affair.
    QDesktopServices::openUrl(localFileUrl(pending_->entry(selected.first().row())));
}

void TForm4::CopyOneFile(const std::string& source, const std::string& backup)
{
    copyStep_->CopyOneFile(source, backup);
}

QString TForm4::MegabytesText(double megabytes) const
{
    return locale_.toString(megabytes, 'f', 2) + QStringLiteral(" MB");
}

void TForm4::ShowPendingCount()
{
    SetGrowingLabel(Label12, QString::number(pending_->count()));
}

void TForm4::SetGrowingLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    if (std::find(unsized_.begin(), unsized_.end(), label) == unsized_.end())
        unsized_.push_back(label);
    ShowLater();
}

void TForm4::ShowLater()
{
    // The listing and the pass change the labels and the bars for every file
    // and every chunk, many times between two turns of the event loop. What
    // the user sees is the state at the next turn, so the costly parts are
    // done once per turn and not per change: measuring a label's new text to
    // size it, and painting a bar (QProgressBar paints on the spot whenever
    // what it draws changes, which for small files is twice per file).
    if (showQueued_)
        return;
    showQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { ShowNow(); }, Qt::QueuedConnection);
}

void TForm4::ShowCounts()
{
    if (!countsChanged_)
        return;
    countsChanged_ = false;
    SetGrowingLabel(Label8, MegabytesText(BytesToCopy / 1024 / 1024));
    ShowPendingCount();
}

void TForm4::ShowNow()
{
    ShowCounts(); // before the labels are sized, in this same turn
    showQueued_ = false;
    for (QLabel* label : unsized_)
        label->adjustSize();
    unsized_.clear();
    for (QWidget* bar : {static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(ProgressBar2)})
        if (!bar->updatesEnabled())
            bar->setUpdatesEnabled(true); // paints it once, with this turn
}

void TForm4::PaintLater(QWidget* bar)
{
    if (!bar->updatesEnabled())
        return;
    bar->setUpdatesEnabled(false);
    ShowLater();
}

void TForm4::ShowSourceGone(const std::string& text)
{
    MessageDlg(shown(text), DlgType::Information, mbOK);
}

OverwriteAnswer TForm4::AskOverwrite(const std::string& text)
{
    switch (MessageDlg(shown(text), DlgType::Warning, mbYes | mbNo | mbNoToAll | mbYesToAll)) {
    case mrYes:
        return OverwriteAnswer::Yes;
    case mrNo:
        return OverwriteAnswer::No;
    case mrNoToAll:
        return OverwriteAnswer::NoToAll;
    case mrYesToAll:
        return OverwriteAnswer::YesToAll;
    default:
        return OverwriteAnswer::Closed; // the close box
    }
}

void TForm4::ShowCurrentFile(const std::string& path)
{
    SetGrowingLabel(Label4, shown(path));
}

void TForm4::SetFileBarMaximum(int maximum)
{
    // An empty file gets an empty bar, not the toolkit's busy indicator (0..0).
    maximum = std::max(maximum, 1);
    if (maximum == ProgressBar1->maximum() && ProgressBar1->minimum() == 0)
        return;
    PaintLater(ProgressBar1);
    ProgressBar1->setRange(0, maximum);
}

void TForm4::SetFileBarPosition(int position)
{
    if (position == ProgressBar1->value())
        return;
    PaintLater(ProgressBar1);
    ProgressBar1->setValue(position);
}

void TForm4::SetOverallPercent(int percent)
{
    if (percent == ProgressBar2->value())
        return;
    PaintLater(ProgressBar2);
    ProgressBar2->setValue(percent);
}

void TForm4::ShowRemaining(double megabytes)
{
    SetGrowingLabel(Label8, MegabytesText(megabytes));
}

bool OpenRunWindow(TForm1& mainForm)
{
    QPointer<TForm4> form = new TForm4(mainForm);
    form->Button1->setEnabled(false);
    form->Button4->setEnabled(false);
    form->exec();
    delete form.data();
    return RunStarted == 1;
}

} // namespace arvento::ui
