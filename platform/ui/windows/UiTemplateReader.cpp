/*
 * Builds a widget tree from the XML text of a UI template whose top element is <ui>. ReadTree
 * parses the whole text in one pass into a flat vector of Node, where each node holds the indices
 * of its child elements, and it rejects DTDs, a second top element and nesting deeper than
 * kUiTemplateMaxDepth. Builder then walks that vector from node 0: it checks the <ui> children,
 * makes widgets recursively through a class-name table, and applies properties, actions, layouts
 * and list entries. Once the tree exists, it resolves tab order and label buddies by object name.
 * Builder reports every error by throwing a Failure, which BuildFromUiText turns into an error
 * string and a null result; Run deletes the partly built top widget before rethrowing.
 */
#include "platform/ui/windows/UiTemplateReader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/windows/UiInternal.h"

namespace platform::ui {

namespace {

// ---- The element tree -------------------------------------------------------

// One element of the template: its name, attributes, text (leaf elements) and
// child elements, kept in one array in document order.
struct Node {
    // The element's local name; Is compares against it exactly, so case matters.
    QString name;
    // Attr returns an empty string for a missing key, so code that must tell an empty value from
    // an absent one tests HasAttr first.
    QXmlStreamAttributes attributes;
    // Text gathered from every character chunk directly inside the element, including white space
    // between child elements (except in <string>).
    QString text;
    // Indices into the same node vector, in document order; only elements appear here, never text.
    std::vector<int> children;
    // The reader's position just after the start tag, used to prefix every Builder failure
    // message.
    qint64 line = 0;
    qint64 column = 0;

    QString Attr(const char* key) const { return attributes.value(QLatin1String(key)).toString(); }
    bool HasAttr(const char* key) const { return attributes.hasAttribute(QLatin1String(key)); }
    bool Is(const char* n) const { return name == QLatin1String(n); }
};

// Thrown only by Builder::Fail with the position already in the message; BuildFromUiText is the
// one place that catches it.
struct Failure {
    std::string message;
};

// Reads the whole text into nodes in one pass; node 0 is the root element.
bool ReadTree(std::string_view text, std::vector<Node>& nodes, std::string& error) {
    // The reader parses its own byte array built from the text view, so the view only has to stay
    // valid for this call.
    QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    // Returns false so a case can end with "return fail(...)"; the position is the reader's
    // current one, not the position of an element.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(xml.lineNumber()) + ", column " +
                std::to_string(xml.columnNumber()) + ": " + why;
        return false;
    };
    // Indices of the elements whose end tag has not been read yet; the back one is the parent of
    // the next element and receives the text.
    std::vector<int> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // An empty stack with nodes already read means the root has closed, so any later start
            // element is a second top element.
            if (open.empty() && !nodes.empty()) return fail("a second top element");
            // The check runs before the push: when the stack already holds kUiTemplateMaxDepth
            // open elements, a further child would be one level too deep and fails.
            if (static_cast<int>(open.size()) >= kUiTemplateMaxDepth)
                return fail("elements nested deeper than " + std::to_string(kUiTemplateMaxDepth));
            Node n;
            n.name = xml.name().toString();
            n.attributes = xml.attributes();
            n.line = xml.lineNumber();
            n.column = xml.columnNumber();
            // The index is the slot push_back is about to fill, so the parent's child list can
            // name it before the node is stored.
            const int index = static_cast<int>(nodes.size());
            if (!open.empty()) nodes[static_cast<std::size_t>(open.back())].children.push_back(index);
            nodes.push_back(std::move(n));
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            // A well-formed document keeps the stack in step with nesting; the guard only protects
            // against popping an empty stack.
            if (!open.empty()) open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // A <string> keeps no run of white space alone (as the toolkit's
            // loader reads it: a text of blanks is an empty text).
            if (!open.empty()) {
                Node& n = nodes[static_cast<std::size_t>(open.back())];
                // Text can arrive in several chunks, so it is appended. Only a <string> drops
                // chunks that are all white space, so "<string>   </string>" reads as an empty
                // text; other elements keep them, and callers such as Int trim.
                if (!(xml.isWhitespace() && n.Is("string"))) n.text += xml.text();
            }
            break;
        case QXmlStreamReader::DTD:
            // Any DOCTYPE ends the read at once, before the reader can process its declarations.
            return fail("a document type declaration is not accepted");
        default:
            break;
        }
    }
    // Malformed XML and a premature end land here; the reader's message gets the position prefix
    // through fail.
    if (xml.hasError()) return fail(FromQ(xml.errorString()));
    // Covers input that yields no element at all without the reader reporting an error, so node 0
    // always exists for the Builder.
    if (nodes.empty()) {
        error = "no top element";
        return false;
    }
    return true;
}

// ---- Classes ----------------------------------------------------------------

using WidgetFactory = QWidget* (*)(QWidget*);

// One factory per listed class; the new widget is handed to Qt's parent ownership, or is a
// top-level widget when parent is null.
template <class W> QWidget* Make(QWidget* parent) {
    return new W(parent);
}

// Built once on first use. MakeWidget looks classes up by the exact "class" attribute, and any
// name missing here fails the build.
const QHash<QString, WidgetFactory>& WidgetClasses() {
    static const QHash<QString, WidgetFactory> table = {
        {"QWidget", &Make<QWidget>},
        {"QDialog", &Make<QDialog>},
        {"QMainWindow", &Make<QMainWindow>},
        {"QFrame", &Make<QFrame>},
        {"QLabel", &Make<QLabel>},
        {"QPushButton", &Make<QPushButton>},
        {"QCheckBox", &Make<QCheckBox>},
        {"QRadioButton", &Make<QRadioButton>},
        {"QLineEdit", &Make<QLineEdit>},
        {"QPlainTextEdit", &Make<QPlainTextEdit>},
        {"QComboBox", &Make<QComboBox>},
        {"QListWidget", &Make<QListWidget>},
        {"QTableWidget", &Make<QTableWidget>},
        {"QGroupBox", &Make<QGroupBox>},
        {"QSpinBox", &Make<QSpinBox>},
        {"QProgressBar", &Make<QProgressBar>},
        {"QMenuBar", &Make<QMenuBar>},
        {"QMenu", &Make<QMenu>},
    };
    return table;
}

enum class LayoutKind { Grid, HBox, VBox };

// ---- The builder ------------------------------------------------------------

class Builder {
public:
    // Keeps a reference, so the nodes must outlive the builder. The members collect state across
    // one build, so each build needs a fresh builder.
    explicit Builder(std::vector<Node>& nodes) : m_nodes(nodes) {}

    // The whole build; on failure the partly built tree is deleted.
    QWidget* Run(QWidget* parent) {
        // ReadTree guarantees at least one node, so index 0 exists.
        const Node& root = m_nodes[0];
        if (!root.Is("ui")) Fail(root, "the top element is <" + FromQ(root.name) + ">, not <ui>");
        if (root.HasAttr("version")) {
            bool ok = false;
            // Only the part before the first dot counts: "4.0" gives 4 and passes, "3.3" gives 3
            // and fails, and a non-numeric text fails through ok. A template without the attribute
            // is accepted.
            const int major = root.Attr("version").section('.', 0, 0).toInt(&ok);
            if (!ok || major < 4)
                Fail(root, "template version " + FromQ(root.Attr("version")) + " is not supported");
        }
        const Node* top = nullptr;
        const Node* tabStops = nullptr;
        // At most one <widget> is allowed. With several <tabstops> the last one wins;
        // <connections> and <resources> pass only when empty; <class>, <author> and <comment> are
        // ignored.
        for (int c : root.children) {
            const Node& n = m_nodes[static_cast<std::size_t>(c)];
            if (n.Is("widget")) {
                if (top) Fail(n, "a second top widget");
                top = &n;
            } else if (n.Is("tabstops")) {
                tabStops = &n;
            } else if (n.Is("connections")) {
                if (!n.children.empty()) Fail(n, "signal connections are not supported");
            } else if (n.Is("resources")) {
                if (!n.children.empty()) Fail(n, "resource files are not supported");
            } else if (!n.Is("class") && !n.Is("author") && !n.Is("comment")) {
                Fail(n, "element <" + FromQ(n.name) + "> is not supported");
            }
        }
        if (!top) Fail(root, "no top widget");

        // Cleared so that the first widget MakeWidget creates becomes the top widget.
        m_top = nullptr;
        try {
            // Finish runs inside the try so that a bad tab stop also deletes the tree. Deleting
            // m_top takes its Qt children with it and detaches it from parent; if no widget was
            // made yet, m_top is null and the delete does nothing.
            QWidget* w = MakeWidget(*top, parent);
            Finish(w, tabStops);
            return w;
        } catch (...) {
            delete m_top;
            throw;
        }
    }

private:
    // Marked noreturn so that value-returning callers, such as PropertyValue's last line, need no
    // return after it.
    [[noreturn]] void Fail(const Node& n, const std::string& why) {
        throw Failure{"line " + std::to_string(n.line) + ", column " + std::to_string(n.column) + ": " + why};
    }

    const Node& At(int index) const { return m_nodes[static_cast<std::size_t>(index)]; }

    // The one value element of a <property>.
    const Node& ValueOf(const Node& property) {
        // Exactly one child element is required; text beside it does not count.
        if (property.children.size() != 1)
            Fail(property, "property " + FromQ(property.Attr("name")) + " must hold exactly one value");
        return At(property.children.front());
    }

    // The text is parsed as a 64-bit number and range-checked before narrowing, so " 42 " gives
    // 42, while "3000000000" with the default int range, "4.5" and "" all fail.
    int Int(const Node& n, const QString& text, long long low = INT_MIN, long long high = INT_MAX) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok || v < low || v > high) Fail(n, "\"" + FromQ(text) + "\" is not a number in range");
        return static_cast<int>(v);
    }

    // Numbers of a rect/size: the toolkit's widget size limit either way.
    static constexpr long long kSizeLimit = QWIDGETSIZE_MAX;

    // A repeated <width> or <height> falls into the else branch and fails like an unknown element;
    // both must be present. For example, <width>10</width><height>20</height> gives QSize(10, 20).
    QSize SizeValue(const Node& v) {
        int w = 0, h = 0;
        bool hasW = false, hasH = false;
        for (int c : v.children) {
            const Node& child = At(c);
            if (child.Is("width") && !hasW) {
                w = Int(child, child.text, -kSizeLimit, kSizeLimit);
                hasW = true;
            } else if (child.Is("height") && !hasH) {
                h = Int(child, child.text, -kSizeLimit, kSizeLimit);
                hasH = true;
            } else {
                Fail(child, "element <" + FromQ(child.name) + "> is not expected in <size>");
            }
        }
        if (!hasW || !hasH) Fail(v, "<size> needs <width> and <height>");
        return {w, h};
    }

    // Each child is mapped to its slot by a linear search over names, so the four parts may come
    // in any order; for example, <y> finds i == 1. An unknown name (i == 4) or a repeated part
    // fails.
    QRect RectValue(const Node& v) {
        int parts[4] = {};
        bool has[4] = {};
        static const char* const names[4] = {"x", "y", "width", "height"};
        for (int c : v.children) {
            const Node& child = At(c);
            int i = 0;
            while (i < 4 && !child.Is(names[i]))
                ++i;
            if (i == 4 || has[i])
                Fail(child, "element <" + FromQ(child.name) + "> is not expected in <rect>");
            parts[i] = Int(child, child.text, -kSizeLimit, kSizeLimit);
            has[i] = true;
        }
        for (bool h : has)
            if (!h) Fail(v, "<rect> needs <x>, <y>, <width> and <height>");
        return {parts[0], parts[1], parts[2], parts[3]};
    }

    // The key must be the exact enumerator name of QSizePolicy::Policy, such as "Expanding";
    // attribute texts reach here untrimmed.
    QSizePolicy::Policy PolicyKey(const Node& n, const QString& key) {
        static const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
        bool ok = false;
        const int v = policies.keyToValue(key.toLatin1().constData(), &ok);
        if (!ok) Fail(n, "\"" + FromQ(key) + "\" is not a size policy");
        return static_cast<QSizePolicy::Policy>(v);
    }

    // Stretches are limited to 0..255 and default to 0. A missing hsizetype or vsizetype keeps the
    // value of the default-constructed policy.
    QSizePolicy SizePolicyValue(const Node& v) {
        QSizePolicy policy;
        int hStretch = 0, vStretch = 0;
        for (int c : v.children) {
            const Node& child = At(c);
            if (child.Is("horstretch"))
                hStretch = Int(child, child.text, 0, 255);
            else if (child.Is("verstretch"))
                vStretch = Int(child, child.text, 0, 255);
            else
                Fail(child, "element <" + FromQ(child.name) + "> is not expected in <sizepolicy>");
        }
        policy.setHorizontalStretch(hStretch);
        policy.setVerticalStretch(vStretch);
        if (v.HasAttr("hsizetype")) policy.setHorizontalPolicy(PolicyKey(v, v.Attr("hsizetype")));
        if (v.HasAttr("vsizetype")) policy.setVerticalPolicy(PolicyKey(v, v.Attr("vsizetype")));
        return policy;
    }

    // The value a property element gives, converted for the object's property
    // of that name (or for a dynamic property when the class has none).
    QVariant PropertyValue(QObject* o, const Node& property) {
        // When the class declares no property of this name, index is negative, type stays unknown,
        // expect accepts any value kind, and the value goes on as a dynamic property. Only <enum>
        // and <set> require a declared property.
        const QString name = property.Attr("name");
        const QByteArray key = name.toUtf8();
        const QMetaObject* meta = o->metaObject();
        const int index = meta->indexOfProperty(key.constData());
        const QMetaProperty prop = index >= 0 ? meta->property(index) : QMetaProperty();
        const Node& v = ValueOf(property);
        // Only the compound values rect, size and sizepolicy may hold child elements; any other
        // value with children fails before its kind is checked.
        if (!v.children.empty() && !(v.Is("rect") || v.Is("size") || v.Is("sizepolicy")))
            Fail(v, "<" + FromQ(v.name) + "> of property " + FromQ(name) + " holds elements");
        const int type = index >= 0 ? prop.metaType().id() : QMetaType::UnknownType;
        // Checks the value kind against the declared property's type; it does nothing for dynamic
        // properties.
        auto expect = [&](bool fits) {
            if (index >= 0 && !fits)
                Fail(v, "property " + FromQ(name) + " of " + meta->className() + " cannot hold a <" +
                            FromQ(v.name) + "> value");
        };
        if (v.Is("string")) {
            expect(type == QMetaType::QString);
            return QVariant(v.text);
        }
        if (v.Is("cstring")) {
            expect(type == QMetaType::QByteArray || type == QMetaType::QString);
            // A <cstring> always yields a byte array, even for a QString property; setProperty
            // converts it.
            return QVariant(v.text.toUtf8());
        }
        if (v.Is("number")) {
            expect(type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Double ||
                   type == QMetaType::LongLong || type == QMetaType::ULongLong);
            // Every accepted numeric type gets a value parsed as int, so "2.5" or a value beyond
            // the int range fails even for a double or 64-bit property.
            return QVariant(Int(v, v.text));
        }
        if (v.Is("double")) {
            expect(type == QMetaType::Double || type == QMetaType::Float);
            bool ok = false;
            const double d = v.text.trimmed().toDouble(&ok);
            if (!ok) Fail(v, "\"" + FromQ(v.text) + "\" is not a number");
            return QVariant(d);
        }
        if (v.Is("bool")) {
            expect(type == QMetaType::Bool);
            // Only the exact words "true" and "false" after trimming are accepted; "True" or "1"
            // fail.
            const QString t = v.text.trimmed();
            if (t != QLatin1String("true") && t != QLatin1String("false"))
                Fail(v, "\"" + FromQ(v.text) + "\" is not true or false");
            return QVariant(t == QLatin1String("true"));
        }
        if (v.Is("enum") || v.Is("set")) {
            if (index < 0 || !prop.isEnumType())
                Fail(v, "property " + FromQ(name) + " of " + meta->className() + " is not an enumeration");
            const QMetaEnum e = prop.enumerator();
            const QByteArray keys = v.text.trimmed().toUtf8();
            bool ok = false;
            // A <set> takes several keys joined by '|' and combines them; an <enum> takes a single
            // key.
            const int value =
                v.Is("set") ? e.keysToValue(keys.constData(), &ok) : e.keyToValue(keys.constData(), &ok);
            if (!ok) Fail(v, "\"" + FromQ(v.text) + "\" is not a value of property " + FromQ(name));
            return QVariant(value);
        }
        if (v.Is("rect")) {
            expect(type == QMetaType::QRect);
            return QVariant(RectValue(v));
        }
        if (v.Is("size")) {
            expect(type == QMetaType::QSize);
            return QVariant(SizeValue(v));
        }
        if (v.Is("sizepolicy")) {
            expect(type == QMetaType::QSizePolicy);
            return QVariant::fromValue(SizePolicyValue(v));
        }
        // Reached for any value element not handled above, such as <color>.
        Fail(v, "value element <" + FromQ(v.name) + "> of property " + FromQ(name) + " is not supported");
    }

    void SetProperty(QObject* o, const QString& name, const QVariant& value, const Node& at) {
        const QByteArray key = name.toUtf8();
        // QObject::setProperty returns false when it stores a dynamic property, so a false result
        // fails the build only when the class declares the property and rejected the value.
        if (!o->setProperty(key.constData(), value) && o->metaObject()->indexOfProperty(key.constData()) >= 0)
            Fail(at, "property " + FromQ(name) + " of " + o->metaObject()->className() + " cannot be set");
    }

    // Sets the properties of a widget or an action in document order. The top
    // widget takes only the size of its geometry; a label's buddy is found once
    // the whole tree exists.
    void ApplyProperties(QObject* o, const std::vector<const Node*>& properties) {
        // The top widget's geometry sets only its size; the position is dropped and each side must
        // be within 0..32767. A buddy is only recorded, because the widget it names may not be
        // built yet.
        for (const Node* p : properties) {
            const QString name = p->Attr("name");
            if (name.isEmpty()) Fail(*p, "a property without a name");
            const QVariant value = PropertyValue(o, *p);
            // Compares against m_top, so a geometry on any nested widget goes through SetProperty
            // with its position.
            if (o->isWidgetType() && o == m_top && name == QLatin1String("geometry")) {
                const QRect r = value.toRect();
                if (r.width() < 0 || r.height() < 0 || r.width() > kTopSizeLimit ||
                    r.height() > kTopSizeLimit)
                    Fail(*p, "geometry of the top widget is out of range");
                static_cast<QWidget*>(o)->resize(r.size());
            } else if (name == QLatin1String("buddy") && qobject_cast<QLabel*>(o)) {
                // toString also works when the buddy is given as a <cstring>, which yields a byte
                // array.
                m_buddies.emplace_back(static_cast<QLabel*>(o), value.toString());
            } else {
                SetProperty(o, name, value, *p);
            }
        }
    }

    static constexpr int kTopSizeLimit = 32767;

    // Recursive: every child widget, and every widget inside a layout item, comes back through
    // here, so m_top, the layout-widget mark and m_actions change during the descent.
    QWidget* MakeWidget(const Node& n, QWidget* parent) {
        const QString className = n.Attr("class");
        const auto& classes = WidgetClasses();
        const auto factory = classes.constFind(className);
        if (factory == classes.cend()) Fail(n, "widget class \"" + FromQ(className) + "\" is not supported");

        // A plain widget placed in a parent stands for a bare layout: the next
        // layout made takes no margins of its own (see MakeLayout). Any widget
        // made in between clears the mark, as the toolkit's loader does.
        m_layoutWidget = className == QLatin1String("QWidget") && !n.HasAttr("native") && parent &&
                         !qobject_cast<QMainWindow*>(parent);
        QWidget* w = (*factory)(parent);
        // Only the first widget made in the build becomes the top widget.
        if (!m_top) m_top = w;
        w->setObjectName(n.Attr("name"));
        // The one-argument setParent resets the window flags, so a dialog made inside another
        // widget is embedded as a plain child; with a null parent the call changes nothing and the
        // dialog stays a window.
        if (qobject_cast<QDialog*>(w)) w->setParent(parent);

        // Children are grouped by kind and handled in a fixed order: properties, actions, child
        // widgets, layout, addaction, items. This order lets <addaction> find actions and child
        // menus that appear after it in the document.
        std::vector<const Node*> properties, actions, widgets, layouts, addActions, items;
        for (int c : n.children) {
            const Node& child = At(c);
            if (child.Is("property"))
                properties.push_back(&child);
            else if (child.Is("action"))
                actions.push_back(&child);
            else if (child.Is("widget"))
                widgets.push_back(&child);
            else if (child.Is("layout"))
                layouts.push_back(&child);
            else if (child.Is("addaction"))
                addActions.push_back(&child);
            else if (child.Is("item") && (qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w)))
                items.push_back(&child);
            else
                Fail(child, "element <" + FromQ(child.name) + "> is not supported in a " + FromQ(className));
        }

        ApplyProperties(w, properties);
        for (const Node* a : actions)
            MakeAction(*a, w);
        for (const Node* child : widgets)
            MakeWidget(*child, w);
        // The second layout is the one reported.
        if (layouts.size() > 1) Fail(*layouts[1], "a widget holds one layout");
        for (const Node* l : layouts)
            MakeLayout(*l, nullptr, w);
        AddActions(w, addActions);
        AddItems(w, items, properties);
        // Runs after w's own children are built, so a main window's central widget arrives
        // complete.
        PlaceInParent(w, parent);
        // Clears the flag that marks a position as explicitly set, so the embedded dialog does not
        // count as moved.
        if (qobject_cast<QDialog*>(w) && parent) w->setAttribute(Qt::WA_Moved, false);
        return w;
    }

    // Actions may hold only properties. Each is owned by the widget that declares it, and a later
    // action with the same name replaces the earlier one in m_actions.
    void MakeAction(const Node& n, QWidget* owner) {
        std::vector<const Node*> properties;
        for (int c : n.children) {
            const Node& child = At(c);
            if (!child.Is("property"))
                Fail(child, "element <" + FromQ(child.name) + "> is not supported in an action");
            properties.push_back(&child);
        }
        const QString name = n.Attr("name");
        auto* action = new QAction(owner);
        action->setObjectName(name);
        m_actions.insert(name, action);
        ApplyProperties(action, properties);
    }

    // <addaction>: a separator, an action of the template, or a menu that is a
    // child of this widget.
    void AddActions(QWidget* w, const std::vector<const Node*>& addActions) {
        // The early return avoids the child scan for widgets without <addaction>.
        if (addActions.empty()) return;
        QHash<QString, QMenu*> menus;
        // Only direct child menus count, and the first menu with a given object name wins.
        for (QObject* child : w->children())
            if (auto* menu = qobject_cast<QMenu*>(child)) {
                if (!menus.contains(menu->objectName())) menus.insert(menu->objectName(), menu);
            }
        for (const Node* a : addActions) {
            if (!a->children.empty()) Fail(*a, "<addaction> holds elements");
            const QString name = a->Attr("name");
            // The word separator takes priority over an action or menu of that name, and each
            // separator is a new action owned by w.
            if (name == QLatin1String("separator")) {
                auto* separator = new QAction(w);
                separator->setSeparator(true);
                w->addAction(separator);
            } else if (QAction* action = m_actions.value(name)) {
                w->addAction(action);
            } else if (QMenu* menu = menus.value(name)) {
                w->addAction(menu->menuAction());
            } else {
                Fail(*a, "<addaction> names no action or menu \"" + FromQ(name) + "\"");
            }
        }
    }

    // Each child must be a text property with a <string>; the last one wins, and an item with no
    // children gives an empty entry.
    QString ItemText(const Node& item) {
        QString text;
        for (int c : item.children) {
            const Node& p = At(c);
            if (!p.Is("property") || p.Attr("name") != QLatin1String("text"))
                Fail(p, "an item takes only a text property");
            const Node& v = ValueOf(p);
            if (!v.Is("string")) Fail(v, "an item's text is a <string>");
            text = v.text;
        }
        return text;
    }

    // The entries of a combo box or a list; the combo box's current index is
    // set again once it has entries.
    void AddItems(QWidget* w, const std::vector<const Node*>& items,
                  const std::vector<const Node*>& properties) {
        // ApplyProperties ran before any entry existed, so currentIndex or currentRow is applied
        // again here, after the entries are added.
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (const Node* item : items)
                combo->addItem(ItemText(*item));
            for (const Node* p : properties)
                if (p->Attr("name") == QLatin1String("currentIndex"))
                    combo->setCurrentIndex(Int(*p, ValueOf(*p).text));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (const Node* item : items)
                list->addItem(ItemText(*item));
            for (const Node* p : properties)
                if (p->Attr("name") == QLatin1String("currentRow"))
                    list->setCurrentRow(Int(*p, ValueOf(*p).text));
        }
    }

    // A main window takes its menu bar, and its first other child widget as the
    // central widget.
    static void PlaceInParent(QWidget* w, QWidget* parent) {
        // Does something only when the parent is a main window. A menu bar replaces any earlier
        // one; the first other child becomes the central widget, and later ones stay plain
        // children.
        auto* window = qobject_cast<QMainWindow*>(parent);
        if (!window) return;
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            window->setMenuBar(bar);
        else if (!window->centralWidget())
            window->setCentralWidget(w);
    }

    static bool ParseLayoutKind(const QString& className, LayoutKind& kind) {
        if (className == QLatin1String("QGridLayout"))
            kind = LayoutKind::Grid;
        else if (className == QLatin1String("QHBoxLayout"))
            kind = LayoutKind::HBox;
        else if (className == QLatin1String("QVBoxLayout"))
            kind = LayoutKind::VBox;
        else
            return false;
        return true;
    }

    // Grid rows and columns must be within 0..999, and a span may reach at most cell 999; for
    // example, row 998 allows a rowspan of 1 or 2.
    static constexpr int kGridLimit = 1000;

    Qt::Alignment ItemAlignment(const Node& item) {
        // An empty or missing attribute gives no alignment. Otherwise each '|'-separated, trimmed
        // part must match one of the seven names exactly, so "Qt::AlignLeft|Qt::AlignTop" gives
        // left and top, while "Qt::AlignCenter" or a trailing '|' fails.
        Qt::Alignment result;
        const QString text = item.Attr("alignment");
        if (text.isEmpty()) return result;
        static const std::pair<const char*, Qt::AlignmentFlag> flags[] = {
            {"Qt::AlignLeft", Qt::AlignLeft},       {"Qt::AlignRight", Qt::AlignRight},
            {"Qt::AlignHCenter", Qt::AlignHCenter}, {"Qt::AlignJustify", Qt::AlignJustify},
            {"Qt::AlignTop", Qt::AlignTop},         {"Qt::AlignBottom", Qt::AlignBottom},
            {"Qt::AlignVCenter", Qt::AlignVCenter},
        };
        for (const QString& part : text.split(QLatin1Char('|'))) {
            const QString flag = part.trimmed();
            bool found = false;
            for (const auto& [key, value] : flags)
                if (flag == QLatin1String(key)) {
                    result |= value;
                    found = true;
                }
            if (!found) Fail(item, "\"" + FromQ(flag) + "\" is not an item alignment");
        }
        return result;
    }

    // Builds a layout on parentWidget (no parentLayout) or for parentLayout,
    // with margins and spacing set the way the toolkit's loader sets them.
    QLayout* MakeLayout(const Node& n, QLayout* parentLayout, QWidget* parentWidget) {
        // Attributes that do not fit the layout kind are rejected before anything is created, so
        // these failures leave nothing to clean up.
        LayoutKind kind{};
        if (!ParseLayoutKind(n.Attr("class"), kind))
            Fail(n, "layout class \"" + FromQ(n.Attr("class")) + "\" is not supported");
        if (kind == LayoutKind::Grid && n.HasAttr("stretch"))
            Fail(n, "a grid layout has no stretch attribute");
        if (kind != LayoutKind::Grid)
            for (const char* gridOnly :
                 {"rowstretch", "columnstretch", "rowminimumheight", "columnminimumwidth"})
                if (n.HasAttr(gridOnly))
                    Fail(n, std::string("a box layout has no ") + gridOnly + " attribute");
        // Only a layout placed directly on a widget can collide with an existing one; nested
        // layouts go into their parent layout instead.
        if (!parentLayout && parentWidget->layout())
            Fail(n, "widget " + FromQ(parentWidget->objectName()) + " already has a layout");

        // Captured before the items are built, because building item widgets reassigns the member.
        const bool layoutWidget = m_layoutWidget;
        // A top layout is installed on the widget at construction and dies with it. A nested
        // layout has no owner, so held owns it until the parent layout adopts it, and a Fail in
        // between does not leak it.
        QWidget* owner = parentLayout ? nullptr : parentWidget;
        std::unique_ptr<QLayout> held;
        QLayout* layout = nullptr;
        switch (kind) {
        case LayoutKind::Grid:
            layout = new QGridLayout(owner);
            break;
        case LayoutKind::HBox:
            layout = new QHBoxLayout(owner);
            break;
        case LayoutKind::VBox:
            layout = new QVBoxLayout(owner);
            break;
        }
        if (parentLayout) held.reset(layout); // owned here until the parent layout takes it
        layout->setObjectName(n.HasAttr("name") ? n.Attr("name") : QString());

        std::vector<const Node*> properties, items;
        for (int c : n.children) {
            const Node& child = At(c);
            if (child.Is("property"))
                properties.push_back(&child);
            else if (child.Is("item"))
                items.push_back(&child);
            else
                Fail(child, "element <" + FromQ(child.name) + "> is not supported in a layout");
        }

        // Margins: the layout's own (the style's for a top layout, none for a
        // nested one) overridden side by side, then set explicitly; spacing
        // when given, else a grid's spacing per direction. The layout has no
        // such properties: they stay on it as dynamic properties too, as the
        // toolkit's loader leaves them.
        int margin = INT_MIN, spacing = INT_MIN;
        // INT_MIN marks a value as not given, because -1 is an accepted value (range
        // -1..kSizeLimit). This pass reads only <number> values; every property is still applied
        // again below.
        int given[4] = {INT_MIN, INT_MIN, INT_MIN, INT_MIN}; // left, top, right, bottom
        static const char* const sideNames[4] = {"leftMargin", "topMargin", "rightMargin", "bottomMargin"};
        int gridSpacing[2] = {INT_MIN, INT_MIN};
        for (const Node* p : properties) {
            const QString name = p->Attr("name");
            const Node& v = ValueOf(*p);
            if (!v.Is("number")) continue;
            int side = 0;
            while (side < 4 && name != QLatin1String(sideNames[side]))
                ++side;
            if (side < 4)
                given[side] = Int(v, v.text, -1, kSizeLimit);
            else if (name == QLatin1String("margin"))
                margin = Int(v, v.text, -1, kSizeLimit);
            else if (name == QLatin1String("spacing"))
                spacing = Int(v, v.text, -1, kSizeLimit);
            else if (name == QLatin1String("horizontalSpacing"))
                gridSpacing[0] = Int(v, v.text, -1, kSizeLimit);
            else if (name == QLatin1String("verticalSpacing"))
                gridSpacing[1] = Int(v, v.text, -1, kSizeLimit);
        }
        // "margin" sets all four sides and wins over any side-specific value. Otherwise the
        // layout's current margins are kept for the sides not given: if they were 9 on each side,
        // a leftMargin of 0 gives (0, 9, 9, 9).
        if (margin != INT_MIN) {
            layout->setContentsMargins(margin, margin, margin, margin);
        } else {
            int sides[4] = {-1, -1, -1, -1};
            layout->getContentsMargins(&sides[0], &sides[1], &sides[2], &sides[3]);
            for (int side = 0; side < 4; ++side)
                if (given[side] != INT_MIN) sides[side] = given[side];
            layout->setContentsMargins(sides[0], sides[1], sides[2], sides[3]);
        }
        // A single spacing wins; a grid's per-direction spacings apply only when no spacing is
        // given.
        if (spacing != INT_MIN) {
            layout->setSpacing(spacing);
        } else if (auto* g = qobject_cast<QGridLayout*>(layout)) {
            if (gridSpacing[0] != INT_MIN) g->setHorizontalSpacing(gridSpacing[0]);
            if (gridSpacing[1] != INT_MIN) g->setVerticalSpacing(gridSpacing[1]);
        }
        // Sets every property again through the property system; names the layout does not declare
        // are stored as dynamic properties, and each property must still hold exactly one value.
        for (const Node* p : properties)
            SetProperty(layout, p->Attr("name"), PropertyValue(layout, *p), *p);

        // The three layout kinds make exactly one of grid and box non-null.
        auto* grid = qobject_cast<QGridLayout*>(layout);
        auto* box = qobject_cast<QBoxLayout*>(layout);
        for (const Node* item : items) {
            if (item->children.size() != 1)
                Fail(*item, "a layout item holds exactly one widget, layout or spacer");
            const Node& content = At(item->children.front());
            // The defaults cover grid items without attributes; box items keep them unused.
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            if (grid) {
                row = item->HasAttr("row") ? Int(*item, item->Attr("row"), 0, kGridLimit - 1) : 0;
                column = item->HasAttr("column") ? Int(*item, item->Attr("column"), 0, kGridLimit - 1) : 0;
                rowSpan =
                    item->HasAttr("rowspan") ? Int(*item, item->Attr("rowspan"), 1, kGridLimit - row) : 1;
                columnSpan =
                    item->HasAttr("colspan") ? Int(*item, item->Attr("colspan"), 1, kGridLimit - column) : 1;
            } else {
                // Box items may not carry grid coordinates.
                for (const char* a : {"row", "column", "rowspan", "colspan"})
                    if (item->HasAttr(a)) Fail(*item, std::string("a box layout item has no ") + a);
            }
            const Qt::Alignment alignment = ItemAlignment(*item);
            if (content.Is("widget")) {
                // Item widgets are parented to the widget that holds the outermost layout, not to
                // the layout.
                QWidget* w = MakeWidget(content, parentWidget);
                if (grid)
                    grid->addWidget(w, row, column, rowSpan, columnSpan, alignment);
                else
                    box->addWidget(w, 0, alignment);
            } else if (content.Is("layout")) {
                // The nested layout comes back released from its own holder, so childHeld owns it
                // until the add succeeds and then lets go.
                QLayout* child = MakeLayout(content, layout, parentWidget);
                std::unique_ptr<QLayout> childHeld(child);
                if (grid)
                    grid->addLayout(child, row, column, rowSpan, columnSpan, alignment);
                else
                    box->addLayout(child);
                childHeld.release();
            } else if (content.Is("spacer")) {
                // The spacer is a raw allocation that the layout owns once added.
                QSpacerItem* spacer = MakeSpacer(content);
                if (grid)
                    grid->addItem(spacer, row, column, rowSpan, columnSpan, alignment);
                else
                    box->addItem(spacer);
            } else {
                Fail(content, "element <" + FromQ(content.name) + "> is not a layout item");
            }
        }
        // For a bare-layout widget, each side given by leftMargin, topMargin, rightMargin or
        // bottomMargin keeps its value and every other side becomes 0; for example, topMargin 6
        // gives (0, 6, 0, 0). The mark is then cleared so that no later layout uses it.
        if (layoutWidget) {
            int bare[4] = {0, 0, 0, 0};
            for (int side = 0; side < 4; ++side)
                if (given[side] != INT_MIN) bare[side] = given[side];
            layout->setContentsMargins(bare[0], bare[1], bare[2], bare[3]);
            m_layoutWidget = false;
        }
        // Applied after the items are added, so count, rowCount and columnCount cover every cell
        // the attributes refer to.
        if (box) {
            PerCell(n, "stretch", box->count(), [box](int i, int v) { box->setStretch(i, v); });
        } else {
            PerCell(n, "rowstretch", grid->rowCount(), [grid](int i, int v) { grid->setRowStretch(i, v); });
            PerCell(n, "columnstretch", grid->columnCount(),
                    [grid](int i, int v) { grid->setColumnStretch(i, v); });
            PerCell(n, "rowminimumheight", grid->rowCount(),
                    [grid](int i, int v) { grid->setRowMinimumHeight(i, v); });
            PerCell(n, "columnminimumwidth", grid->columnCount(),
                    [grid](int i, int v) { grid->setColumnMinimumWidth(i, v); });
        }
        // A nested layout is handed to the caller, who adds it to its parent layout; a top layout
        // is already installed on its widget.
        return held ? held.release() : layout;
    }

    // A comma-separated value per row, column or box item ("1,0,2"): the
    // values given go to the first cells, the rest get 0.
    template <class Setter> void PerCell(const Node& n, const char* attribute, int count, Setter set) {
        // An empty attribute sets every cell to 0. Each part is parsed as 0..kSizeLimit, so "1,,2"
        // fails on its empty part. With count 4, "1,0,2" gives 1, 0, 2, 0; with count 2 the third
        // value is ignored.
        if (!n.HasAttr(attribute)) return;
        const QString text = n.Attr(attribute);
        std::vector<int> values;
        if (!text.isEmpty())
            for (const QString& part : text.split(QLatin1Char(',')))
                values.push_back(Int(n, part, 0, kSizeLimit));
        for (int i = 0; i < count; ++i)
            set(i, i < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i)] : 0);
    }

    // A spacer: expanding along its orientation (horizontal unless given),
    // minimum across it, of the size hint given or none.
    QSpacerItem* MakeSpacer(const Node& n) {
        // Accepts only a <size> sizeHint, an <enum> sizeType and an <enum> orientation; any other
        // property or value kind fails.
        QSize size(0, 0);
        QSizePolicy::Policy sizeType = QSizePolicy::Expanding;
        bool vertical = false;
        for (int c : n.children) {
            const Node& p = At(c);
            if (!p.Is("property")) Fail(p, "element <" + FromQ(p.name) + "> is not supported in a spacer");
            const QString name = p.Attr("name");
            const Node& v = ValueOf(p);
            if (name == QLatin1String("sizeHint") && v.Is("size")) {
                size = SizeValue(v);
            } else if (name == QLatin1String("sizeType") && v.Is("enum")) {
                sizeType = PolicyKey(v, v.text.trimmed());
            } else if (name == QLatin1String("orientation") && v.Is("enum")) {
                static const QMetaEnum orientations = QMetaEnum::fromType<Qt::Orientation>();
                bool ok = false;
                const int o = orientations.keyToValue(v.text.trimmed().toLatin1().constData(), &ok);
                if (!ok) Fail(v, "\"" + FromQ(v.text) + "\" is not an orientation");
                vertical = o == Qt::Vertical;
            } else {
                Fail(p, "spacer property " + FromQ(name) + " with a <" + FromQ(v.name) +
                            "> value is not supported");
            }
        }
        // The size type applies along the orientation and Minimum across it; for example, a
        // vertical spacer with sizeHint 20x40 and no sizeType becomes QSpacerItem(20, 40, Minimum,
        // Expanding).
        return vertical ? new QSpacerItem(size.width(), size.height(), QSizePolicy::Minimum, sizeType)
                        : new QSpacerItem(size.width(), size.height(), sizeType, QSizePolicy::Minimum);
    }

    // Buddies and tab stops name widgets anywhere in the window: the first
    // widget of that name in depth-first order, as a child search finds it.
    void IndexNames(QObject* o, QHash<QString, QWidget*>& names) {
        // Pre-order over all QObject children: non-widgets are searched but not indexed, and the
        // first widget with a given name, even an empty one, keeps the slot.
        for (QObject* child : o->children()) {
            if (child->isWidgetType() && !names.contains(child->objectName()))
                names.insert(child->objectName(), static_cast<QWidget*>(child));
            IndexNames(child, names);
        }
    }

    void Finish(QWidget* top, const Node* tabStops) {
        QHash<QString, QWidget*> topNames;
        // Consecutive stops that were found are chained, so for stops a, an unknown name, then b,
        // the chain is setTabOrder(a, b).
        if (tabStops) {
            IndexNames(top, topNames);
            QWidget* previous = nullptr;
            for (int c : tabStops->children) {
                const Node& stop = At(c);
                if (!stop.Is("tabstop")) Fail(stop, "element <" + FromQ(stop.name) + "> is not a tab stop");
                QWidget* w = topNames.value(stop.text.trimmed());
                if (!w) continue; // the loader skips names it cannot find
                if (previous) QWidget::setTabOrder(previous, w);
                previous = w;
            }
        }
        if (m_buddies.empty()) return;
        // Buddies are resolved over the whole window containing the built tree, so with a
        // non-window parent a label can name a widget outside the template.
        QWidget* window = top->window();
        QHash<QString, QWidget*> windowNames;
        // Reuses the tab-stop index only when it already covers the same window.
        if (window == top && tabStops)
            windowNames = topNames;
        else
            IndexNames(window, windowNames);
        for (const auto& [label, name] : m_buddies)
            label->setBuddy(name.isEmpty() ? nullptr : windowNames.value(name));
    }

    // The parsed template, which must outlive the builder.
    std::vector<Node>& m_nodes;
    // The first widget made, deleted by Run when the build fails.
    QWidget* m_top = nullptr;
    // Set by MakeWidget for plain QWidgets and consumed by the first layout that sees it.
    bool m_layoutWidget = false;
    // Every action made so far in the build, by object name.
    QHash<QString, QAction*> m_actions;
    // Labels with the widget names of their buddies, resolved in Finish after the whole tree
    // exists.
    std::vector<std::pair<QLabel*, QString>> m_buddies;
};

} // namespace

// On any parse or build failure, it returns null and writes the message to error when error is
// non-null. On success, error is left untouched and the top widget is returned, as a child of
// parent when one is given. Only Failure is caught here; any other exception propagates.
QWidget* BuildFromUiText(std::string_view uiText, QWidget* parent, std::string* error) {
    std::vector<Node> nodes;
    std::string why;
    if (!ReadTree(uiText, nodes, why)) {
        if (error) *error = why;
        return nullptr;
    }
    try {
        Builder builder(nodes);
        return builder.Run(parent);
    } catch (const Failure& f) {
        if (error) *error = f.message;
        return nullptr;
    }
}

} // namespace platform::ui
