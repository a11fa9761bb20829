#!/usr/bin/env python3
"""Finds every visible text of the programs and checks it against the text sources.

The texts come from three places:
  * the dialog, form and frame templates in resources/ui (captions, control
    texts, menu items and menu titles), under the language table and keys that
    the programs translate them with;
  * the language lookups in the program code: every literal message key
    (MSG_..., IDS_..., COL_..., TITLE_...) and control key (IDC_...) passed
    to a lookup;
  * the rows the shipped language databases already hold.

Usage:
  textscan.py --root <source tree> --check <texts folder>
      fails (exit 1) when a template text or a code key has no row in
      english.tsv, and lists what is missing.
  textscan.py --root <source tree> --templates
      prints the template rows in the text-source format.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# Which language database and table each template is translated from, keyed by
# the template's folder and file name. A template missing here is an error, so
# a new dialog cannot slip through untranslated.
TEMPLATE_TABLES = {
    "analysis/dialogs/IDD_ABOUTBOX": ("LanguageFenno.mdb", "DIALOG_ABOUT"),
    "analysis/dialogs/IDD_DIALOG_FIND_MANUALS": ("LanguageFenno.mdb", "DIALOG_FIND_MANUALS"),
    "analysis/dialogs/IDD_DIALOG_IMPOSTA_LAPTIMES": ("LanguageFenno.mdb", "DIALOG_SET_VIEW_LAPTIMES"),
    "analysis/dialogs/IDD_DIALOG_LAP_ENAB_DISAB": ("LanguageFenno.mdb", "DIALOG_LAP_ENAB_DISAB"),
    "analysis/dialogs/IDD_DIALOG_SETLAP": ("LanguageFenno.mdb", "DIALOG_LAP_SETTINGS"),
    "analysis/dialogs/IDD_GENERAL_INFO": ("LanguageFenno.mdb", "DIALOG_GENERAL_INFO"),
    "analysis/dialogs/IDD_MODIFICA_TAB_DB": ("LanguageFenno.mdb", "DIALOG_MODIFY_DB_TABLE"),
    "analysis/dialogs/IDD_PARGARA_NEW": ("LanguageFenno.mdb", "DIALOG_TEST_PROPERTIES"),
    "analysis/dialogs/IDD_PREFERENCES": ("LanguageFenno.mdb", "DIALOG_PREFERENCES"),
    "analysis/dialogs/IDD_SELLINGUA": ("LanguageFenno.mdb", "DIALOG_LANGUAGE_SELECTION"),
    "analysis/dialogs/IDD_WEATHER_CONDITIONS": ("LanguageFenno.mdb", "DIALOG_WEATHER_CONDITIONS"),
    "analysis/views/IDD_VIEW_FORM_ISTOTEMPI": ("LanguageFenno.mdb", "VIEW_LAP_TIMES_ANALYSIS"),
    "analysis/views/IDD_VIEW_FORM_PRINCIPALE": ("LanguageFenno.mdb", "VIEW_TEST_RUN"),
    "analysis/views/IDD_VIEW_FORM_PRINCIPALE_PROVE": ("LanguageFenno.mdb", "VIEW_RUN_LOADED"),
    "download/IDD_DLG_CLEAR_MEM": ("LanguageDownloaderFenno.mdb", "IDD_DLG_CLEAR_MEM"),
    "download/IDD_DLG_GRID_COL_MANAGER": ("LanguageDownloaderFenno.mdb", "IDD_DLG_GRID_COL_MANAGER"),
    "download/IDD_DLG_INFO_RUN": ("LanguageDownloaderFenno.mdb", "IDD_DLG_INFO_RUN"),
    "download/IDD_DLG_NAMING_ZOZ": ("LanguageDownloaderFenno.mdb", "IDD_DLG_NAMING_ZOZ"),
    "download/IDD_MODIFICA_TAB_DB": ("LanguageDownloaderFenno.mdb", "IDD_MODIFICA_TAB_DB"),
    "download/IDD_PARGARA_NEW": ("LanguageDownloaderFenno.mdb", "IDD_PARGARA_NEW"),
    "download/IDD_SCARVON_DIALOG": ("LanguageDownloaderFenno.mdb", "IDD_SCARVON_DIALOG"),
}
# The main frame's menus: items by command id, titles by position.
MENU_TEMPLATES = {
    "analysis/IDR_MAINFRAME": ("LanguageFenno.mdb", "MENU_IDENTIFIED", "MENU_UNIDENTIFIED"),
}
# Template folders whose texts are not looked up in a language database.
UNTRANSLATED_FOLDERS = ("installer",)

# Program code and the language databases its lookups read.
CODE_DATABASES = {
    "analysis": ("LanguageFenno.mdb",),
    "download": ("LanguageDownloaderFenno.mdb", "LanguageAnalysis.mdb", "LanguageConf.mdb"),
}
# Code that the programs do not build in.
CODE_SKIP = ("/tests", "analysis/unreferenced")

# Message keys, and control keys (IDC_...) that dialog code looks up by name for
# texts it puts together itself, beyond the template's.
KEY_RE = re.compile(r"^(MSG|MSGAPP|IDS|ID_MSGAPP|COL|TITLE|IDC)_[A-Z0-9_]+$")
LITERAL_RE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(n, "\\" + n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_tsv(path):
    """Rows of a text source: {(database, table, key, id): text}."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            parts = line.split("\t")
            if len(parts) != 5:
                raise ValueError(f"{path}:{number}: expected 5 tab-separated fields, found {len(parts)}")
            db, table, key, ident, text = parts
            rows[(db, table, key, int(ident))] = unescape(text)
    return rows


# A control text that only fills a control until the program draws into it or
# sets its text: not shown, not translated.
PLACEHOLDER_TEXTS = ("Static",)


def widget_text(widget):
    for prop in widget.findall("property"):
        if prop.get("name") in ("text", "title", "windowTitle"):
            s = prop.find("string")
            if s is not None and s.get("notr") != "true" and (s.text or "").strip():
                return None if s.text in PLACEHOLDER_TEXTS else s.text
    return None


def control_id(widget):
    for prop in widget.findall("property"):
        if prop.get("name") in ("controlId", "commandId"):
            n = prop.find("number")
            if n is not None:
                return int(n.text)
    return None


def template_rows(root):
    """Rows the templates need, and the templates that have no table."""
    rows = {}
    unmapped = []
    ui_root = os.path.join(root, "resources", "ui")
    for folder, _, files in sorted(os.walk(ui_root)):
        for name in sorted(files):
            if not name.endswith(".ui"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), ui_root)[:-3]
            if rel.startswith(UNTRANSLATED_FOLDERS):
                continue
            tree = ET.parse(os.path.join(folder, name)).getroot()
            top = tree.find("widget")
            if rel in MENU_TEMPLATES:
                db, by_id, by_pos = MENU_TEMPLATES[rel]
                for action in tree.iter("action"):
                    text = widget_text(action)
                    if text is not None:
                        rows[(db, by_id, action.get("name"), control_id(action))] = text
                menubar = top.find("widget[@class='QMenuBar']")
                for pos, menu in enumerate(menubar.findall("widget[@class='QMenu']"), 1):
                    rows[(db, by_pos, menu.get("name").upper(), pos)] = widget_text(menu)
                    for item_pos, item in enumerate(menu.findall("*"), 1):
                        if item.tag == "widget" and item.get("class") == "QMenu":
                            rows[(db, by_pos, item.get("name").upper(), pos * 1000 + item_pos)] = widget_text(item)
                continue
            if rel not in TEMPLATE_TABLES:
                unmapped.append(rel)
                continue
            db, table = TEMPLATE_TABLES[rel]
            dialog_key = top.get("name")
            dialog_id = control_id(top)
            caption = widget_text(top)
            if caption is not None:
                rows[(db, table, dialog_key, dialog_id)] = caption
            for widget in top.iter("widget"):
                if widget is top:
                    continue
                ident = control_id(widget)
                text = widget_text(widget)
                if ident is None or text is None:
                    continue
                rows[(db, table, widget.get("name"), ident)] = text
    return rows, unmapped


def join_adjacent_literals(source):
    """Blanks comments and merges "a" "b" into one literal."""
    source = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), source)
    source = re.sub(r"/\*.*?\*/", lambda m: " " * len(m.group(0)), source, flags=re.S)
    return re.sub(r'"\s+"', "", source)


def language_tables(root):
    """Names of every table of the shipped language databases."""
    tables = set()
    sql = os.path.join(root, "resources", "sql", "LANGUAGES")
    for folder, _, files in os.walk(sql):
        for name in files:
            if name.endswith(".sql"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    tables |= set(re.findall(r"CREATE TABLE \[([A-Za-z0-9_]+)\]", f.read()))
    return tables


def code_keys(root):
    """{program folder: {key: [file, ...]}} of the message keys the code looks up."""
    found = {}
    tables = language_tables(root)
    for program in CODE_DATABASES:
        keys = found.setdefault(program, {})
        for folder, _, files in sorted(os.walk(os.path.join(root, program))):
            rel_folder = os.path.relpath(folder, root)
            if any(skip in "/" + rel_folder or rel_folder.startswith(skip) for skip in CODE_SKIP):
                continue
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    source = join_adjacent_literals(f.read())
                for m in LITERAL_RE.finditer(source):
                    if KEY_RE.match(m.group(1)) and m.group(1) not in tables:
                        keys.setdefault(m.group(1), []).append(os.path.relpath(path, root))
    return found


def check(root, texts):
    english = read_tsv(os.path.join(texts, "english.tsv"))
    problems = []
    needed, unmapped = template_rows(root)
    for rel in unmapped:
        problems.append(f"template {rel}.ui has no language table in tools/textscan/textscan.py")
    for key, text in sorted(needed.items(), key=lambda kv: str(kv[0])):
        if key not in english:
            problems.append("template text missing: " + "\t".join(map(str, key)) + "\t" + escape(text))
    by_db = {}
    for (db, table, key, ident) in english:
        by_db.setdefault(db, set()).add(key)
    for program, keys in code_keys(root).items():
        known = set().union(*(by_db.get(db, set()) for db in CODE_DATABASES[program]))
        for key, files in sorted(keys.items()):
            if key not in known:
                problems.append(f"code key missing: {key} ({', '.join(sorted(set(files)))})")
    for p in problems:
        print(p)
    print(f"{len(needed)} template texts, {sum(len(k) for k in code_keys(root).values())} code keys, "
          f"{len(english)} rows in english.tsv, {len(problems)} problems")
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--check")
    parser.add_argument("--templates", action="store_true")
    args = parser.parse_args()
    if args.templates:
        rows, unmapped = template_rows(args.root)
        for key in sorted(rows):
            print("\t".join(map(str, key)) + "\t" + escape(rows[key]))
        for rel in unmapped:
            print("unmapped template: " + rel, file=sys.stderr)
        return 1 if unmapped else 0
    if args.check:
        return check(args.root, args.check)
    parser.print_help()
    return 2


if __name__ == "__main__":
    sys.exit(main())
