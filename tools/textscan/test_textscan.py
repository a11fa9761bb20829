"""The scanner finds a template text or a code key that english.tsv lacks."""
import io
import os
import tempfile
import unittest
from contextlib import redirect_stdout

import textscan

TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QDialog" name="IDD_ABOUTBOX">
  <property name="controlId" stdset="0"><number>100</number></property>
  <property name="windowTitle"><string>About Trelvo</string></property>
  <widget class="QLabel" name="IDC_STATIC_CREDITS">
   <property name="controlId" stdset="0"><number>1774</number></property>
   <property name="text"><string>Developed by:</string></property>
  </widget>
  <widget class="QLabel" name="IDC_LINK">
   <property name="controlId" stdset="0"><number>1670</number></property>
   <property name="text"><string notr="true">www.example</string></property>
  </widget>
  <widget class="QLabel" name="IDC_SWATCH">
   <property name="controlId" stdset="0"><number>1700</number></property>
   <property name="text"><string>Static</string></property>
  </widget>
  <widget class="QPushButton" name="IDOK">
   <property name="controlId" stdset="0"><number>1</number></property>
   <property name="text"><string>OK</string></property>
  </widget>
 </widget>
</ui>
"""

CODE = """
// "MSG_IN_A_COMMENT" is not looked up
std::string Credits() {
    return Text("MSG_CREW", "and all the crew.") + Table("MSG_TABLE") + Text("IDC_STATIC_1_1", "Click");
}
"""


class TextScanTest(unittest.TestCase):
    def tree(self, english):
        root = tempfile.TemporaryDirectory()
        self.addCleanup(root.cleanup)
        files = {
            "resources/ui/analysis/dialogs/IDD_ABOUTBOX.ui": TEMPLATE,
            "resources/sql/LANGUAGES/LanguageFenno.mdb/01-schema.sql": "CREATE TABLE [MSG_TABLE] (X);\n",
            "analysis/dialogs/Dlg_About.cpp": CODE,
            "analysis/dialogs/tests/Test.cpp": 'Text("MSG_ONLY_IN_TESTS");\n',
            "download/main.cpp": "",
            "resources/texts/english.tsv": english,
        }
        for name, text in files.items():
            path = os.path.join(root.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root.name

    def check(self, english):
        root = self.tree(english)
        out = io.StringIO()
        with redirect_stdout(out):
            result = textscan.check(root, os.path.join(root, "resources", "texts"))
        return result, out.getvalue()

    def test_complete_rows_pass(self):
        result, out = self.check(
            "LanguageFenno.mdb\tDIALOG_ABOUT\tIDC_STATIC_CREDITS\t1774\tDeveloped by:\n"
            "LanguageFenno.mdb\tDIALOG_ABOUT\tIDD_ABOUTBOX\t100\tAbout Trelvo\n"
            "LanguageFenno.mdb\tDIALOG_ABOUT\tIDC_STATIC_1_1\t0\tClick\n"
            "LanguageFenno.mdb\tDIALOG_ABOUT\tIDOK\t1\tOK\n"
            "LanguageFenno.mdb\tDIALOG_ABOUT\tMSG_CREW\t0\tand all the crew.\n")
        self.assertEqual(result, 0, out)

    def test_missing_template_text_and_code_key_fail(self):
        result, out = self.check("LanguageFenno.mdb\tDIALOG_ABOUT\tIDD_ABOUTBOX\t100\tAbout Trelvo\n")
        self.assertEqual(result, 1)
        self.assertIn("template text missing: LanguageFenno.mdb\tDIALOG_ABOUT\tIDC_STATIC_CREDITS\t1774", out)
        self.assertIn("template text missing: LanguageFenno.mdb\tDIALOG_ABOUT\tIDOK\t1", out)
        self.assertIn("code key missing: MSG_CREW (analysis/dialogs/Dlg_About.cpp)", out)
        # A text the dialog's code puts together from keys named like its controls.
        self.assertIn("code key missing: IDC_STATIC_1_1 (analysis/dialogs/Dlg_About.cpp)", out)
        # Untranslatable texts, placeholders, comments, tests and table names are not asked for.
        for absent in ("IDC_LINK", "IDC_SWATCH", "MSG_IN_A_COMMENT", "MSG_ONLY_IN_TESTS", "MSG_TABLE "):
            self.assertNotIn(absent, out)

    def test_a_template_without_a_table_fails(self):
        root = self.tree("")
        path = os.path.join(root, "resources/ui/analysis/dialogs/IDD_NEW_DIALOG.ui")
        with open(path, "w", encoding="utf-8") as f:
            f.write(TEMPLATE.replace("IDD_ABOUTBOX", "IDD_NEW_DIALOG"))
        out = io.StringIO()
        with redirect_stdout(out):
            result = textscan.check(root, os.path.join(root, "resources", "texts"))
        self.assertEqual(result, 1)
        self.assertIn("template analysis/dialogs/IDD_NEW_DIALOG.ui has no language table", out.getvalue())


if __name__ == "__main__":
    unittest.main()
