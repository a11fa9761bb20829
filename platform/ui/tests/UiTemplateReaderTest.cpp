/*
 * Checks a reader of ui template text against the toolkit's QUiLoader by building the same text
 * with both and walking the two object trees side by side. Comparer pairs objects by position and
 * checks class and name, declared and dynamic properties, actions, layout items, label buddies,
 * combo and list entries, main-window parts and children, collecting at most 40 messages with a
 * path to each. Shipped templates are compared before and after layout, and hand-written texts
 * cover features those files leave out. Damaged texts must give no widget and an error that names
 * the line, and cut or altered copies must never crash. Two timing checks bound how reading grows
 * with template size and report load times against the loader.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QItemSelection>
#include <QPixmap>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QUiLoader>
#include <QWidget>
#include <iostream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/windows/UiTemplateReader.h"

namespace {

using platform::ui::BuildFromUiText;

// How many templates the programs and these tests ship today; a new one is
// compared automatically, a lost folder fails.
constexpr int kKnownTemplates = 30;

// A template found on disk: its full path, used in traces and to pick out a sample by name, and
// its raw bytes.
struct TemplateFile {
    std::string path;
    QByteArray text;
};

std::vector<TemplateFile> ShippedTemplates() {
    std::vector<TemplateFile> files;
    const QString root = QStringLiteral(FENNO_UI_SOURCE_DIR);
    for (const QString& folder : {root + "/resources/ui", root + "/platform/ui/tests/ui"}) {
        QDirIterator it(folder, {"*.ui"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            files.push_back({path.toStdString(), f.readAll()});
        }
    }
    return files;
}

// The toolkit's loader as the programs made it before: without designer
// plugins (library paths cleared while it is made).
QUiLoader& ToolkitLoader() {
    // Made once per process; the library paths are emptied only while it is constructed and
    // restored right after, so the loader starts without plugins and the rest of the process keeps
    // its paths.
    static std::unique_ptr<QUiLoader> loader;
    if (!loader) {
        const QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        loader = std::make_unique<QUiLoader>();
        QCoreApplication::setLibraryPaths(paths);
    }
    return *loader;
}

QWidget* LoadWithToolkit(const QByteArray& text) {
    // QBuffer needs a non-const array to work on, so the text is copied; the loaded widget has no
    // parent and belongs to the caller.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ToolkitLoader().load(&buffer, nullptr);
}

QWidget* LoadWithReader(const QByteArray& text, std::string* error = nullptr) {
    // The reader gets a view over the same bytes and fills error when it returns nothing.
    return BuildFromUiText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), nullptr, error);
}

// Formats a value for a difference message as the type name with a readable form; for example a
// QRect at 10,20 sized 300x200 prints as QRect(10,20 300x200).
QString Describe(const QVariant& v) {
    if (!v.isValid()) return "<invalid>";
    QString s;
    if (v.canConvert<QString>()) s = v.toString();
    if (v.canConvert<QRect>() && v.metaType().id() == QMetaType::QRect) {
        const QRect r = v.toRect();
        s = QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    if (v.metaType().id() == QMetaType::QSize) s = QString("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
    return QString("%1(%2)").arg(v.typeName(), s);
}

// Properties that cannot be equal for two separately made objects: the
// native window id, which each window gets of its own when it is made (and
// asking for it would make one).
const std::set<QByteArray> kSkippedProperties = {"winId"};

// The loader parents a translation helper object to the top widget; it only
// serves retranslation on a language change, which the programs do not turn
// on, and is not part of the widget tree.
bool IsLoaderHelper(const QObject* o) {
    // The helper is recognised by its class name, because the class is internal to the loader and
    // cannot be named in a cast.
    return qstrcmp(o->metaObject()->className(), "QFormInternal::TranslationWatcher") == 0;
}

bool SameValue(const QVariant& a, const QVariant& b) {
    // Values of different types are never equal, so the special cases below only ever compare like
    // with like.
    if (a.metaType() != b.metaType()) return false;
    if (a.metaType().id() == QMetaType::QIcon) { // icons have no equality: compare what they hold
        const QIcon ia = a.value<QIcon>(), ib = b.value<QIcon>();
        return ia.isNull() == ib.isNull() && ia.availableSizes() == ib.availableSizes();
    }
    // Two null pointers count as equal; a single null never matches an object.
    if (a.metaType().flags() & QMetaType::PointerToQObject) { // objects of each tree: the same kind and name
        const QObject *oa = a.value<QObject*>(), *ob = b.value<QObject*>();
        return (!oa && !ob) || (oa && ob && qstrcmp(oa->metaObject()->className(), ob->metaObject()->className()) == 0 &&
                                oa->objectName() == ob->objectName());
    }
    // Places in two models: the same rows and columns.
    auto cells = [](const QModelIndexList& list) {
        // Indexes from two different models never compare equal directly, so they are reduced to
        // row and column pairs.
        QList<QPair<int, int>> out;
        for (const QModelIndex& i : list) out.append({i.row(), i.column()});
        return out;
    };
    if (a.metaType() == QMetaType::fromType<QModelIndex>())
        return cells({a.value<QModelIndex>()}) == cells({b.value<QModelIndex>()}) &&
               a.value<QModelIndex>().isValid() == b.value<QModelIndex>().isValid();
    if (a.metaType() == QMetaType::fromType<QModelIndexList>())
        return cells(a.value<QModelIndexList>()) == cells(b.value<QModelIndexList>());
    if (a.metaType() == QMetaType::fromType<QItemSelection>())
        return cells(a.value<QItemSelection>().indexes()) == cells(b.value<QItemSelection>().indexes());
    if (a.metaType().id() == QMetaType::QPixmap) { // nor have pictures
        const QPixmap pa = a.value<QPixmap>(), pb = b.value<QPixmap>();
        // Pixmaps are equal when both are null, or both have the same size and identical pixels
        // once turned into images.
        return pa.isNull() == pb.isNull() && pa.size() == pb.size() && pa.toImage() == pb.toImage();
    }
    // Every other type uses QVariant's own equality.
    return a == b;
}

// Walks two trees in lockstep and records each difference as a path followed by a description; the
// caller reports the collected list.
class Comparer {
public:
    std::vector<std::string> differences;

    void Note(const QString& path, const QString& what) {
        // Only the first 40 differences are kept, so a badly broken tree cannot flood the output.
        if (differences.size() < 40) differences.push_back((path + ": " + what).toStdString());
    }

    // Reads every declared property of a's class from both objects; Objects has already checked
    // that the classes match, so each property exists on b too.
    void Properties(const QObject* a, const QObject* b, const QString& path) {
        const QMetaObject* meta = a->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (kSkippedProperties.count(p.name())) continue;
            const QVariant va = p.read(a), vb = p.read(b);
            if (!SameValue(va, vb))
                Note(path, QString("property %1: loader %2, reader %3").arg(p.name(), Describe(va), Describe(vb)));
        }
        const QList<QByteArray> da = a->dynamicPropertyNames(), db = b->dynamicPropertyNames();
        // Dynamic property names must match in count and order; when they do not, the values are
        // not compared at all.
        if (da != db) {
            QStringList la, lb;
            for (const auto& n : da) la << QString::fromUtf8(n);
            for (const auto& n : db) lb << QString::fromUtf8(n);
            Note(path, "dynamic properties: loader [" + la.join(',') + "], reader [" + lb.join(',') + "]");
            return;
        }
        for (const QByteArray& n : da) {
            const QVariant va = a->property(n), vb = b->property(n);
            if (!SameValue(va, vb))
                Note(path, QString("dynamic property %1: loader %2, reader %3")
                               .arg(QString::fromUtf8(n), Describe(va), Describe(vb)));
        }
    }

    static QString Name(const QObject* o) {
        // Class name and object name, or "none" for a null pointer; used both as a path step and
        // as a cheap identity across the two trees.
        return o ? QString("%1 %2").arg(o->metaObject()->className(), o->objectName()) : QString("none");
    }

    void Actions(const QWidget* a, const QWidget* b, const QString& path) {
        const QList<QAction*> la = a->actions(), lb = b->actions();
        // With different counts the actions cannot be paired by position, so nothing further is
        // checked.
        if (la.size() != lb.size()) {
            Note(path, QString("%1 actions, reader %2").arg(la.size()).arg(lb.size()));
            return;
        }
        for (qsizetype i = 0; i < la.size(); ++i) {
            const QString ap = path + QString("/action[%1]").arg(i);
            const QAction *x = la[i], *y = lb[i];
            // Menus and parents cannot be compared as pointers across two trees, so they are
            // compared by class and name.
            if (x->objectName() != y->objectName() || x->text() != y->text() || x->isSeparator() != y->isSeparator() ||
                x->isCheckable() != y->isCheckable() || Name(x->menu()) != Name(y->menu()) ||
                Name(x->parent()) != Name(y->parent()))
                Note(ap, "action differs: loader " + x->objectName() + " '" + x->text() + "', reader " +
                             y->objectName() + " '" + y->text() + "'");
            Properties(x, y, ap);
        }
    }

    // Compares two layouts item by item, recursing into nested layouts; widgets placed in a layout
    // are checked only by class and name here, because their own subtrees are compared through the
    // owner's children.
    void LayoutItems(const QLayout* a, const QLayout* b, const QString& path) {
        // Differing item counts stop the walk at this layout, since items could no longer be
        // paired by index.
        if (a->count() != b->count()) {
            Note(path, QString("layout has %1 items, reader %2").arg(a->count()).arg(b->count()));
            return;
        }
        const auto* ga = qobject_cast<const QGridLayout*>(a);
        const auto* gb = qobject_cast<const QGridLayout*>(b);
        // Grid shape and spacing are checked only when both sides are grids.
        if (ga && gb &&
            (ga->rowCount() != gb->rowCount() || ga->columnCount() != gb->columnCount() ||
             ga->horizontalSpacing() != gb->horizontalSpacing() || ga->verticalSpacing() != gb->verticalSpacing()))
            Note(path, QString("grid shape or spacing differs: loader %1x%2 %3/%4, reader %5x%6 %7/%8")
                           .arg(ga->rowCount()).arg(ga->columnCount()).arg(ga->horizontalSpacing())
                           .arg(ga->verticalSpacing()).arg(gb->rowCount()).arg(gb->columnCount())
                           .arg(gb->horizontalSpacing()).arg(gb->verticalSpacing()));
        if (a->contentsMargins() != b->contentsMargins() || a->spacing() != b->spacing() ||
            a->sizeConstraint() != b->sizeConstraint())
            Note(path, QString("layout margins, spacing or size constraint differ: loader %1,%2,%3,%4 %5 %6, "
                               "reader %7,%8,%9,%10 %11 %12")
                           .arg(a->contentsMargins().left()).arg(a->contentsMargins().top())
                           .arg(a->contentsMargins().right()).arg(a->contentsMargins().bottom())
                           .arg(a->spacing()).arg(int(a->sizeConstraint()))
                           .arg(b->contentsMargins().left()).arg(b->contentsMargins().top())
                           .arg(b->contentsMargins().right()).arg(b->contentsMargins().bottom())
                           .arg(b->spacing()).arg(int(b->sizeConstraint())));
        for (int i = 0; i < a->count(); ++i) {
            const QString ip = path + QString("/item[%1]").arg(i);
            QLayoutItem *x = a->itemAt(i), *y = b->itemAt(i);
            if (x->alignment() != y->alignment()) Note(ip, "alignment differs");
            if (ga && gb) {
                int r1, c1, rs1, cs1, r2, c2, rs2, cs2;
                // A grid item's row, column and spans are looked up by the same index used for
                // itemAt.
                ga->getItemPosition(i, &r1, &c1, &rs1, &cs1);
                gb->getItemPosition(i, &r2, &c2, &rs2, &cs2);
                if (r1 != r2 || c1 != c2 || rs1 != rs2 || cs1 != cs2) Note(ip, "grid position differs");
            }
            if (x->widget() || y->widget()) {
                if (Name(x->widget()) != Name(y->widget())) Note(ip, "widget " + Name(x->widget()) + " vs " + Name(y->widget()));
            } else if (x->layout() || y->layout()) {
                if (!x->layout() || !y->layout() || Name(x->layout()) != Name(y->layout()))
                    Note(ip, "layout item differs");
                else
                    LayoutItems(x->layout(), y->layout(), ip + "/" + Name(x->layout()));
            } else {
                // An item that holds neither a widget nor a layout must be a spacer on both sides;
                // anything else counts as a different kind.
                QSpacerItem *sx = x->spacerItem(), *sy = y->spacerItem();
                if (!sx || !sy) {
                    Note(ip, "item kind differs");
                } else if (sx->sizeHint() != sy->sizeHint() || sx->sizePolicy() != sy->sizePolicy() ||
                           sx->expandingDirections() != sy->expandingDirections() ||
                           sx->minimumSize() != sy->minimumSize() || sx->maximumSize() != sy->maximumSize()) {
                    Note(ip, "spacer differs");
                }
            }
        }
    }

    // Gives up on a pair whose class or name differs, because properties and children could not be
    // matched; otherwise compares properties, widget-only details, and then children pairwise by
    // index, so child order matters.
    void Objects(const QObject* a, const QObject* b, const QString& path) {
        if (qstrcmp(a->metaObject()->className(), b->metaObject()->className()) != 0 ||
            a->objectName() != b->objectName()) {
            Note(path, "object " + Name(a) + " vs " + Name(b));
            return;
        }
        Properties(a, b, path);
        if (a->isWidgetType()) {
            const auto* wa = static_cast<const QWidget*>(a);
            const auto* wb = static_cast<const QWidget*>(b);
            if (wa->windowFlags() != wb->windowFlags()) Note(path, "window flags differ");
            // WA_Moved records whether a position was given, which affects where the toolkit
            // places the window.
            if (wa->testAttribute(Qt::WA_Moved) != wb->testAttribute(Qt::WA_Moved)) Note(path, "moved flag differs");
            Actions(wa, wb, path);
            if (wa->layout() || wb->layout()) {
                if (!wa->layout() || !wb->layout())
                    Note(path, "layout presence differs");
                else
                    LayoutItems(wa->layout(), wb->layout(), path + "/" + Name(wa->layout()));
            }
            if (auto* la = qobject_cast<const QLabel*>(a))
                if (Name(la->buddy()) != Name(static_cast<const QLabel*>(b)->buddy())) Note(path, "buddy differs");
            if (auto* ca = qobject_cast<const QComboBox*>(a)) {
                const auto* cb = static_cast<const QComboBox*>(b);
                QStringList ta, tb;
                for (int i = 0; i < ca->count(); ++i) ta << ca->itemText(i);
                for (int i = 0; i < cb->count(); ++i) tb << cb->itemText(i);
                if (ta != tb) Note(path, "combo box entries differ");
                // Item data is compared only up to the shorter list; a length difference already
                // shows in the text comparison above.
                for (int i = 0; i < ca->count() && i < cb->count(); ++i) {
                    if (!SameValue(ca->itemData(i), cb->itemData(i))) Note(path, "combo box entry data differ");
                }
            }
            if (auto* lwa = qobject_cast<const QListWidget*>(a)) {
                const auto* lwb = static_cast<const QListWidget*>(b);
                QStringList ta, tb;
                for (int i = 0; i < lwa->count(); ++i) ta << lwa->item(i)->text();
                for (int i = 0; i < lwb->count(); ++i) tb << lwb->item(i)->text();
                if (ta != tb) Note(path, "list entries differ");
            }
            if (auto* ma = qobject_cast<const QMainWindow*>(a)) {
                const auto* mb = static_cast<const QMainWindow*>(b);
                if (Name(ma->centralWidget()) != Name(mb->centralWidget()) ||
                    Name(ma->menuWidget()) != Name(mb->menuWidget()))
                    Note(path, "central widget or menu bar differs");
            }
        }
        QObjectList ca, cb;
        // Only the loader's tree is filtered, because the helper object exists only there.
        for (QObject* c : a->children())
            if (!IsLoaderHelper(c)) ca << c;
        for (QObject* c : b->children()) cb << c;
        if (ca.size() != cb.size()) {
            QStringList na, nb;
            for (auto* c : ca) na << Name(c);
            for (auto* c : cb) nb << Name(c);
            Note(path, "children: loader [" + na.join(", ") + "], reader [" + nb.join(", ") + "]");
            return;
        }
        for (qsizetype i = 0; i < ca.size(); ++i)
            Objects(ca[i], cb[i], path + "/" + Name(ca[i]));
    }

    // The focus chain from the top widget, as names.
    static QStringList FocusChain(QWidget* top) {
        QStringList names;
        QWidget* w = top;
        // The walk starts after the top widget and ends on a null or on returning to the top; the
        // limit of 500 steps ends a chain that never comes back.
        for (int i = 0; i < 500; ++i) {
            w = w->nextInFocusChain();
            if (!w || w == top) break;
            names << Name(w);
        }
        return names;
    }
};

class UiTemplateReader : public ::testing::Test {};

TEST_F(UiTemplateReader, EveryShippedTemplateBuildsWhatTheToolkitLoaderBuilds) {
    const std::vector<TemplateFile> files = ShippedTemplates();
    // Fewer files than the known count means a folder was not found, and the remaining checks
    // would prove little.
    ASSERT_GE(static_cast<int>(files.size()), kKnownTemplates) << "template folders not found under " FENNO_UI_SOURCE_DIR;
    for (const TemplateFile& file : files) {
        SCOPED_TRACE(file.path);
        std::unique_ptr<QWidget> loaded(LoadWithToolkit(file.text));
        ASSERT_NE(loaded, nullptr) << ToolkitLoader().errorString().toStdString();
        std::string error;
        std::unique_ptr<QWidget> read(LoadWithReader(file.text, &error));
        ASSERT_NE(read, nullptr) << error;

        // The first pass runs before any layout, so it compares what each builder set directly.
        Comparer before;
        before.Objects(loaded.get(), read.get(), Comparer::Name(loaded.get()));
        EXPECT_EQ(Comparer::FocusChain(loaded.get()), Comparer::FocusChain(read.get()));
        for (const std::string& d : before.differences)
            ADD_FAILURE() << d;

        // Sizes once laid out: the top widget's and every child's geometry.
        loaded->adjustSize();
        read->adjustSize();
        // Activating the layouts settles every child's geometry, so the sizes below are final.
        if (loaded->layout()) loaded->layout()->activate();
        if (read->layout()) read->layout()->activate();
        EXPECT_EQ(loaded->size(), read->size());
        // Children are paired by position in findChildren, which relies on both builders creating
        // them in the same order.
        const QList<QWidget*> wa = loaded->findChildren<QWidget*>(), wb = read->findChildren<QWidget*>();
        ASSERT_EQ(wa.size(), wb.size());
        for (qsizetype i = 0; i < wa.size(); ++i) {
            EXPECT_EQ(wa[i]->geometry(), wb[i]->geometry()) << wa[i]->objectName().toStdString();
            EXPECT_EQ(wa[i]->sizeHint(), wb[i]->sizeHint()) << wa[i]->objectName().toStdString();
        }
        // Layout can change properties such as sizes, so the trees are compared a second time
        // after it.
        Comparer after;
        after.Objects(loaded.get(), read.get(), Comparer::Name(loaded.get()));
        for (const std::string& d : after.differences)
            ADD_FAILURE() << "after adjustSize: " << d;
    }
}

// Features the shipped templates do not all use, checked against the loader
// the same way: tab stops, list entries, a combo box's current index, a label
// buddy that names no widget, margins side by side, grid spans and item
// alignment, spacer size types and hints, a set of alignment keys given with
// the "leading" alias, a checkable action and a submenu.
TEST_F(UiTemplateReader, LessUsedFeaturesMatchTheToolkitLoader) {
    // The root carries four dynamic properties of different value kinds, the label's alignment
    // uses Qt::AlignLeading, and the tab stops name a missing widget between real ones.
    const QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>IDD_EXTRA</class>
 <widget class="QWidget" name="IDD_EXTRA">
  <property name="geometry"><rect><x>10</x><y>20</y><width>300</width><height>200</height></rect></property>
  <property name="enabledColumns" stdset="0"><cstring>a,b</cstring></property>
  <property name="ratio" stdset="0"><double>1.5</double></property>
  <property name="flag" stdset="0"><bool>true</bool></property>
  <property name="label" stdset="0"><string>x</string></property>
  <layout class="QGridLayout" name="grid">
   <property name="leftMargin"><number>3</number></property>
   <property name="bottomMargin"><number>7</number></property>
   <property name="horizontalSpacing"><number>5</number></property>
   <property name="verticalSpacing"><number>2</number></property>
   <item row="0" column="0" alignment="Qt::AlignLeft|Qt::AlignVCenter"><widget class="QLabel" name="l1"><property name="buddy"><cstring>nothere</cstring></property><property name="text"><string>&amp;One</string></property><property name="alignment"><set>Qt::AlignLeading|Qt::AlignVCenter</set></property></widget></item>
   <item row="0" column="1" rowspan="2"><widget class="QListWidget" name="list"><item><property name="text"><string>a</string></property></item><item><property name="text"><string>b</string></property></item><property name="currentRow"><number>1</number></property></widget></item>
   <item row="1" column="0"><widget class="QComboBox" name="combo"><property name="currentIndex"><number>2</number></property><item><property name="text"><string>x</string></property></item><item><property name="text"><string>y</string></property></item><item><property name="text"><string>z</string></property></item></widget></item>
   <item row="2" column="0" colspan="2"><spacer name="s"><property name="orientation"><enum>Qt::Vertical</enum></property><property name="sizeType"><enum>QSizePolicy::Fixed</enum></property><property name="sizeHint" stdset="0"><size><width>20</width><height>40</height></size></property></spacer></item>
   <item row="3" column="0"><widget class="QFrame" name="frame"><property name="frameShape"><enum>QFrame::HLine</enum></property><property name="sizePolicy"><sizepolicy hsizetype="MinimumExpanding" vsizetype="Preferred"><horstretch>2</horstretch><verstretch>1</verstretch></sizepolicy></property></widget></item>
   <item row="3" column="1"><widget class="QRadioButton" name="radio"><property name="checked"><bool>true</bool></property></widget></item>
   <item row="4" column="0"><widget class="QLineEdit" name="edit"/></item>
   <item row="5" column="0"><widget class="QWidget" name="bare"><layout class="QHBoxLayout" name="bareLayout"><property name="margin"><number>4</number></property><property name="topMargin"><number>2</number></property><item><widget class="QLabel" name="bareLabel"/></item></layout></widget></item>
   <item row="5" column="1"><widget class="QGroupBox" name="group"><widget class="QWidget" name="loose"/><layout class="QVBoxLayout" name="groupLayout"><item><widget class="QCheckBox" name="check"/></item></layout></widget></item>
   <item row="6" column="0"><widget class="QWidget" name="holder"><widget class="QLabel" name="inner"/><layout class="QVBoxLayout" name="holderLayout"><item><widget class="QLabel" name="inner2"/></item></layout></widget></item>
   <item row="6" column="1"><widget class="QWidget" name="plain"><layout class="QGridLayout" name="plainLayout"><property name="margin"><number>5</number></property><item row="0" column="0"><widget class="QLabel" name="inner3"/></item></layout></widget></item>
  </layout>
 </widget>
 <tabstops><tabstop>edit</tabstop><tabstop>combo</tabstop><tabstop>missing</tabstop><tabstop>list</tabstop></tabstops>
 <resources/>
 <connections/>
</ui>)";
    // A main window with a central widget, a menu bar, a menu holding a checkable action, a
    // separator and a submenu, and an action with a numeric dynamic property.
    const QByteArray frame = R"(<ui version="4.0"><class>F</class>
 <widget class="QMainWindow" name="F">
  <widget class="QWidget" name="central"><layout class="QHBoxLayout" name="h"><property name="margin"><number>4</number></property><property name="spacing"><number>1</number></property><item><spacer name="sp"/></item></layout></widget>
  <widget class="QMenuBar" name="bar">
   <widget class="QMenu" name="menuTop"><property name="title"><string>Top</string></property>
    <widget class="QMenu" name="menuSub"><property name="title"><string>Sub</string></property><addaction name="ID_B"/></widget>
    <addaction name="ID_A"/><addaction name="separator"/><addaction name="menuSub"/></widget>
   <addaction name="menuTop"/>
  </widget>
  <action name="ID_A"><property name="text"><string>A</string></property><property name="checkable"><bool>true</bool></property><property name="commandId" stdset="0"><number>5</number></property></action>
  <action name="ID_B"><property name="text"><string>B</string></property></action>
 </widget><resources/><connections/></ui>)";
    for (const QByteArray& t : {text, frame}) {
        std::unique_ptr<QWidget> loaded(LoadWithToolkit(t));
        ASSERT_NE(loaded, nullptr) << ToolkitLoader().errorString().toStdString();
        std::string error;
        std::unique_ptr<QWidget> read(LoadWithReader(t, &error));
        ASSERT_NE(read, nullptr) << error;
        Comparer c;
        c.Objects(loaded.get(), read.get(), Comparer::Name(loaded.get()));
        for (const std::string& d : c.differences)
            ADD_FAILURE() << d;
        EXPECT_EQ(Comparer::FocusChain(loaded.get()), Comparer::FocusChain(read.get()));
    }
    // What the comparison rests on is really there.
    std::unique_ptr<QWidget> read(LoadWithReader(text));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->size(), QSize(300, 200));
    // The currentIndex property comes before the combo's items in the text, yet the result is 2,
    // so the index is applied after the items exist.
    EXPECT_EQ(read->findChild<QComboBox*>("combo")->currentIndex(), 2);
    EXPECT_EQ(read->findChild<QLabel*>("l1")->buddy(), nullptr);
    // Qt::AlignLeading has the same value as Qt::AlignLeft, so the alias reads back as AlignLeft.
    EXPECT_EQ(read->findChild<QLabel*>("l1")->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // The tab stop order edit, combo, missing, list links edit straight to combo; the name with no
    // widget is skipped.
    EXPECT_EQ(read->findChild<QLineEdit*>("edit")->nextInFocusChain(), read->findChild<QComboBox*>("combo"));
    // A cstring value becomes a QByteArray, not a QString.
    EXPECT_EQ(read->property("enabledColumns").metaType().id(), QMetaType::QByteArray);
}

TEST_F(UiTemplateReader, ProgramIdsKeepTheirTypeAndBuddiesResolveAcrossTheTree) {
    for (const TemplateFile& file : ShippedTemplates()) {
        if (file.path.find("IDD_UI_SAMPLE.ui") == std::string::npos) continue;
        std::unique_ptr<QWidget> read(LoadWithReader(file.text));
        ASSERT_NE(read, nullptr);
        // The sample template's id reads as 9100, and its stored type stays Int even though it is
        // read here as unsigned.
        EXPECT_EQ(read->property("controlId").toUInt(), 9100u);
        EXPECT_EQ(read->property("controlId").metaType().id(), QMetaType::Int);
        auto* label = read->findChild<QLabel*>("IDC_STATIC_0");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), read->findChild<QWidget*>("IDC_NAME"));
        auto* track = read->findChild<QComboBox*>("IDC_TRACK");
        ASSERT_NE(track, nullptr);
        EXPECT_TRUE(track->isEditable());
        EXPECT_EQ(track->count(), 3);
        // Returns after the first matching file, so the failure below is reached only when the
        // sample is absent.
        return;
    }
    FAIL() << "the sample template was not found";
}

QByteArray Wrap(const QByteArray& body) {
    // Builds a minimal template around body with a QDialog named T at the top; Wrap("") is the
    // empty frame that some cases then edit with replace.
    return "<ui version=\"4.0\"><class>T</class><widget class=\"QDialog\" name=\"T\">" + body +
           "</widget><resources/><connections/></ui>";
}

TEST_F(UiTemplateReader, DamagedTemplatesGiveAnErrorAndLeaveNothingBehind) {
    QByteArray deep;
    // 5000 nested widgets and, below, 200 nested layouts, both meant to be refused with a "nested
    // deeper" error.
    for (int i = 0; i < 5000; ++i) deep += "<widget class=\"QWidget\" name=\"w\">";
    for (int i = 0; i < 5000; ++i) deep += "</widget>";
    QByteArray deepLayouts = "<layout class=\"QVBoxLayout\">";
    for (int i = 0; i < 200; ++i) deepLayouts += "<item><layout class=\"QVBoxLayout\">";
    for (int i = 0; i < 200; ++i) deepLayouts += "</layout></item>";
    deepLayouts += "</layout>";
    QByteArray sample;
    for (const TemplateFile& file : ShippedTemplates())
        if (file.path.find("IDD_UI_SAMPLE.ui") != std::string::npos) sample = file.text;
    ASSERT_FALSE(sample.isEmpty());

    struct Case {
        const char* what;
        QByteArray text;
        const char* reason; // part of the error text
    };
    // Each case gives text that must be refused and a piece of text its error must contain.
    const Case cases[] = {
        {"empty text", "", "line"},
        {"truncated", sample.left(sample.size() / 2), "line"},
        {"not a template", "<html><body/></html>", "not <ui>"},
        {"old version", "<ui version=\"3.3\"><widget class=\"QWidget\" name=\"w\"/></ui>", "version"},
        {"no widget", "<ui version=\"4.0\"><class>T</class></ui>", "no top widget"},
        {"two top widgets", "<ui version=\"4.0\"><widget class=\"QWidget\"/><widget class=\"QWidget\"/></ui>", "second"},
        {"two roots", "<ui version=\"4.0\"/><ui/>", "line"},
        {"doctype", "<!DOCTYPE ui [<!ENTITY a \"aaaa\">]><ui version=\"4.0\"/>", "document type"},
        {"unknown widget class", Wrap("<widget class=\"QCalendarWidget\" name=\"c\"/>"), "QCalendarWidget"},
        {"unknown top class", "<ui version=\"4.0\"><widget class=\"MyDialog\" name=\"d\"/></ui>", "MyDialog"},
        {"unknown layout class", Wrap("<layout class=\"QFormLayout\"/>"), "QFormLayout"},
        {"two layouts", Wrap("<layout class=\"QVBoxLayout\"/><layout class=\"QHBoxLayout\"/>"), "one layout"},
        {"number for a string",
         Wrap("<widget class=\"QLabel\" name=\"l\"><property name=\"text\"><number>5</number></property></widget>"),
         "cannot hold"},
        {"string for a bool", Wrap("<property name=\"modal\"><string>yes</string></property>"), "cannot hold"},
        {"bad bool", Wrap("<property name=\"modal\"><bool>yes</bool></property>"), "true or false"},
        {"unknown enum key",
         Wrap("<widget class=\"QFrame\" name=\"f\"><property name=\"frameShape\"><enum>QFrame::Wavy</enum></property></widget>"),
         "QFrame::Wavy"},
        {"unknown set key",
         Wrap("<widget class=\"QLabel\" name=\"l\"><property name=\"alignment\"><set>Qt::AlignMiddle</set></property></widget>"),
         "Qt::AlignMiddle"},
        {"enum for a plain property", Wrap("<property name=\"modal\"><enum>Qt::Horizontal</enum></property>"),
         "not an enumeration"},
        {"enum for a dynamic property", Wrap("<property name=\"kind\" stdset=\"0\"><enum>Qt::Horizontal</enum></property>"),
         "not an enumeration"},
        {"unknown value kind", Wrap("<property name=\"font\"><font><bold>true</bold></font></property>"), "font"},
        {"property without value", Wrap("<property name=\"modal\"/>"), "exactly one value"},
        {"item outside a layout", Wrap("<item><widget class=\"QLabel\" name=\"l\"/></item>"), "<item>"},
        {"spacer outside a layout", Wrap("<spacer name=\"s\"/>"), "<spacer>"},
        {"element in a layout", Wrap("<layout class=\"QVBoxLayout\"><widget class=\"QLabel\"/></layout>"), "<widget>"},
        {"empty layout item", Wrap("<layout class=\"QVBoxLayout\"><item/></layout>"), "exactly one"},
        {"deep widgets", Wrap(deep), "nested deeper"},
        {"deep layouts", Wrap(deepLayouts), "nested deeper"},
        {"letters in a rect",
         Wrap("<property name=\"geometry\"><rect><x>0</x><y>0</y><width>ab</width><height>4</height></rect></property>"),
         "not a number"},
        {"rect without height",
         Wrap("<property name=\"geometry\"><rect><x>0</x><y>0</y><width>4</width></rect></property>"), "needs"},
        {"huge top geometry",
         Wrap("<property name=\"geometry\"><rect><x>0</x><y>0</y><width>9000000</width><height>4</height></rect></property>"),
         "out of range"},
        {"number past int",
         Wrap("<property name=\"controlId\" stdset=\"0\"><number>99999999999</number></property>"), "not a number"},
        {"size without width", Wrap("<property name=\"minimumSize\"><size><height>4</height></size></property>"), "needs"},
        {"size beyond the widget limit",
         Wrap("<property name=\"minimumSize\"><size><width>20000000</width><height>4</height></size></property>"),
         "not a number"},
        {"grid row far out",
         Wrap("<layout class=\"QGridLayout\"><item row=\"100000000\" column=\"0\"><widget class=\"QLabel\"/></item></layout>"),
         "not a number"},
        {"negative grid span",
         Wrap("<layout class=\"QGridLayout\"><item row=\"0\" column=\"0\" rowspan=\"-3\"><widget class=\"QLabel\"/></item></layout>"),
         "not a number"},
        {"row in a box layout",
         Wrap("<layout class=\"QVBoxLayout\"><item row=\"1\"><widget class=\"QLabel\"/></item></layout>"), "box layout"},
        {"unknown item alignment",
         Wrap("<layout class=\"QVBoxLayout\"><item alignment=\"Qt::AlignMiddle\"><widget class=\"QLabel\"/></item></layout>"),
         "Qt::AlignMiddle"},
        {"unknown spacer orientation",
         Wrap("<layout class=\"QVBoxLayout\"><item><spacer><property name=\"orientation\"><enum>Qt::Diagonal</enum></property></spacer></item></layout>"),
         "orientation"},
        {"unknown action", Wrap("<widget class=\"QMenu\" name=\"m\"><addaction name=\"ID_NONE\"/></widget>"), "ID_NONE"},
        {"connections", Wrap("").replace("<connections/>", "<connections><connection/></connections>"), "connections"},
        {"unknown top element", Wrap("").replace("<resources/>", "<customwidgets/>"), "customwidgets"},
        {"table columns", Wrap("<widget class=\"QTableWidget\" name=\"t\"><column/></widget>"), "<column>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::unique_ptr<QWidget> w(LoadWithReader(c.text, &error));
        EXPECT_EQ(w, nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Every error starts with "line ", except for empty text, which is exempt.
        EXPECT_TRUE(error.find("line ") == 0 || c.text.isEmpty()) << error;
    }

    // Through the registry the error names the template.
    platform::ui::RegisterDialogTemplate("IDD_DAMAGED_FOR_TEST", "<ui version=\"4.0\"><widget class=\"QWebView\"/></ui>");
    std::string error;
    EXPECT_EQ(platform::ui::LoadDialogTemplate("IDD_DAMAGED_FOR_TEST", nullptr, &error), nullptr);
    // Loaded by name, the error starts with the template name and then gives the line and column.
    EXPECT_EQ(error.rfind("dialog template IDD_DAMAGED_FOR_TEST: line 1, column", 0), 0u) << error;
    EXPECT_NE(error.find("QWebView"), std::string::npos) << error;
}

// Every cut of a real template, and every byte of it replaced by a character
// that matters to the syntax, reads to a widget or an error, never a crash or
// a leak (the sanitizers watch).
TEST_F(UiTemplateReader, CutAndDamagedCopiesOfATemplateNeverCrash) {
    QByteArray sample;
    for (const TemplateFile& file : ShippedTemplates())
        if (file.path.find("IDR_UI_SAMPLE_FRAME.ui") != std::string::npos) sample = file.text;
    ASSERT_FALSE(sample.isEmpty());
    int built = 0, refused = 0;
    // Cuts every 11 bytes starting from 0, so the first cut is the empty text; each must give a
    // widget or a non-empty error.
    for (qsizetype cut = 0; cut < sample.size(); cut += 11) {
        std::string error;
        std::unique_ptr<QWidget> w(LoadWithReader(sample.left(cut), &error));
        (w ? built : refused)++;
        if (!w) {
            EXPECT_FALSE(error.empty());
        }
    }
    // Every fifth byte is replaced in turn by each of four characters, giving four damaged copies
    // per position.
    for (qsizetype at = 0; at < sample.size(); at += 5) {
        for (char c : {'<', '"', '9', 'x'}) {
            QByteArray damaged = sample;
            damaged[at] = c;
            std::string error;
            std::unique_ptr<QWidget> w(LoadWithReader(damaged, &error));
            (w ? built : refused)++;
            if (!w) {
            EXPECT_FALSE(error.empty());
        }
        }
    }
    // Both outcomes must occur, so the loops really reached the parser's success and failure
    // paths.
    EXPECT_GT(refused, 0);
    EXPECT_GT(built, 0);
}

// Built into a parent (a plain widget, a main window) each puts the top
// widget in the same place with the same flags: a dialog becomes a child, a
// main window's parent takes a plain widget as its central widget.
TEST_F(UiTemplateReader, TopWidgetsBuiltIntoAParentMatchTheToolkitLoader) {
    QByteArray sample;
    for (const TemplateFile& file : ShippedTemplates())
        if (file.path.find("IDD_UI_SAMPLE.ui") != std::string::npos) sample = file.text;
    ASSERT_FALSE(sample.isEmpty());
    // The same template with its QDialog top changed to a plain QWidget, so both kinds of top
    // widget are placed into each host.
    const QByteArray plain = QByteArray(sample).replace("class=\"QDialog\"", "class=\"QWidget\"");
    for (const QByteArray& text : {sample, plain}) {
        for (bool mainWindow : {false, true}) {
            SCOPED_TRACE(std::string(text.contains("QDialog") ? "dialog" : "widget") + (mainWindow ? " in a main window" : " in a widget"));
            // Each builder gets its own host so the two placements can be compared as whole trees.
            std::unique_ptr<QWidget> hostA(mainWindow ? new QMainWindow : new QWidget);
            std::unique_ptr<QWidget> hostB(mainWindow ? new QMainWindow : new QWidget);
            QByteArray bytes = text;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QWidget* loaded = ToolkitLoader().load(&buffer, hostA.get());
            std::string error;
            QWidget* read = BuildFromUiText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                            hostB.get(), &error);
            ASSERT_NE(loaded, nullptr);
            ASSERT_NE(read, nullptr) << error;
            EXPECT_EQ(read->parentWidget(), hostB.get());
            Comparer c;
            // Starting from the hosts, the comparison also covers the hosts' children, window
            // flags and, for main windows, the central widget.
            c.Objects(hostA.get(), hostB.get(), "host");
            for (const std::string& d : c.differences)
                ADD_FAILURE() << d;
        }
    }
}

// A label whose buddy names a missing widget keeps none, as with the loader.
TEST_F(UiTemplateReader, BuddyNamingNoWidgetIsIgnored) {
    const QByteArray text = Wrap(
        "<layout class=\"QVBoxLayout\"><item><widget class=\"QLabel\" name=\"l\"><property name=\"buddy\"><cstring>gone</cstring></property></widget></item>"
        "<item><widget class=\"QLineEdit\" name=\"e\"/></item></layout>");
    std::unique_ptr<QWidget> loaded(LoadWithToolkit(text));
    std::unique_ptr<QWidget> read(LoadWithReader(text));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(loaded->findChild<QLabel*>("l")->buddy(), nullptr);
    EXPECT_EQ(read->findChild<QLabel*>("l")->buddy(), nullptr);
}

// Reading grows with the text, not with the text times the widgets: labels
// naming their buddies (looked up once over the whole tree) and many entries.
TEST_F(UiTemplateReader, ReadingTimeGrowsLinearlyWithTheTemplate) {
    // Each row adds a label whose buddy names the line edit after it and which carries a numeric
    // id, so buddy lookups grow with the row count.
    auto make = [](int rows) {
        QByteArray body = "<layout class=\"QVBoxLayout\" name=\"l\">";
        for (int i = 0; i < rows; ++i) {
            const QByteArray n = QByteArray::number(i);
            body += "<item><widget class=\"QLabel\" name=\"L" + n + "\"><property name=\"buddy\"><cstring>E" + n +
                    "</cstring></property><property name=\"controlId\" stdset=\"0\"><number>" + n +
                    "</number></property></widget></item><item><widget class=\"QLineEdit\" name=\"E" + n +
                    "\"/></item>";
        }
        return Wrap(body + "</layout>");
    };
    // 4000 rows against 250 is sixteen times the text.
    const QByteArray small = make(250), large = make(4000);
    std::unique_ptr<QWidget> check(LoadWithReader(large));
    ASSERT_NE(check, nullptr);
    // The last label's buddy resolves, so buddies in the large text are really looked up.
    EXPECT_EQ(check->findChild<QLabel*>("L3999")->buddy(), check->findChild<QWidget*>("E3999"));
    check.reset();
    // The best of several turns each, taken in turns so that both see the same
    // load of a machine running other tests.
    auto once = [](const QByteArray& text) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> w(LoadWithReader(text));
        const qint64 elapsed = timer.nsecsElapsed();
        EXPECT_NE(w, nullptr);
        return static_cast<double>(elapsed);
    };
    // Small and large are timed alternately five times and the shortest of each is kept.
    double bestSmall = std::numeric_limits<double>::max(), bestLarge = bestSmall;
    for (int turn = 0; turn < 5; ++turn) {
        bestSmall = std::min(bestSmall, once(small));
        bestLarge = std::min(bestLarge, once(large));
    }
    const double ratio = bestLarge / bestSmall;
    // Sixteen times the text: linear reading takes some sixteen to thirty
    // times as long (the toolkit's own bookkeeping grows a little faster), a
    // search of the tree per label takes some sixty times as long.
    std::cout << "[ times    ] 16x the rows took " << ratio << "x the time\n";
    // The bound of 40 lies above the 16 to 30 times expected of linear reading and below the
    // roughly 60 times of a tree search per label.
    EXPECT_LT(ratio, 40.0) << "16x the rows took " << ratio << "x the time";
}

// The main frame template loaded 200 times by each; the times are reported.
TEST_F(UiTemplateReader, MainFrameLoadTimesAreReported) {
    QByteArray frame;
    for (const TemplateFile& file : ShippedTemplates())
        if (file.path.find("analysis/IDR_MAINFRAME.ui") != std::string::npos) frame = file.text;
    ASSERT_FALSE(frame.isEmpty());
    constexpr int kLoads = 200;
    // The first load: a loader made as the programs made it, then its first
    // use (it builds its widget factory then); the reader has nothing to make.
    // The widgets' own first-use costs are paid before either is timed.
    delete LoadWithReader(frame);
    QElapsedTimer timer;
    // The timed first load includes constructing a new loader with plugin paths cleared, as
    // ToolkitLoader does.
    timer.start();
    {
        const QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        QUiLoader fresh;
        QCoreApplication::setLibraryPaths(paths);
        QByteArray bytes = frame;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        std::unique_ptr<QWidget> w(fresh.load(&buffer, nullptr));
        ASSERT_NE(w, nullptr);
    }
    const double loaderFirstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    {
        std::unique_ptr<QWidget> w(LoadWithReader(frame));
        ASSERT_NE(w, nullptr);
    }
    const double readerFirstMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // This untimed load makes the shared loader, so its construction is not counted in the 200
    // loads below.
    delete LoadWithToolkit(frame);
    timer.restart();
    for (int i = 0; i < kLoads; ++i) {
        std::unique_ptr<QWidget> w(LoadWithToolkit(frame));
        ASSERT_NE(w, nullptr);
    }
    const double loaderMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < kLoads; ++i) {
        std::unique_ptr<QWidget> w(LoadWithReader(frame));
        ASSERT_NE(w, nullptr);
    }
    const double readerMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::cout << "[ times    ] " << kLoads << " main frame loads: toolkit loader " << loaderMs << " ms, reader "
              << readerMs << " ms, ratio " << readerMs / loaderMs << "; first load: loader made and used "
              << loaderFirstMs << " ms, reader " << readerFirstMs << " ms\n";
    // The totals are also stored as test properties so they appear in the result report.
    RecordProperty("loader_ms", std::to_string(loaderMs));
    RecordProperty("reader_ms", std::to_string(readerMs));
}

} // namespace
