#!/usr/bin/env python3
"""Plants each kind of fault the layer check must find in a small tree of three layers, and
some look-alikes it must let pass."""

import contextlib
import io
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# low (SQL allowed) < mid < top, each in its own folder of src/.
FILES = {
    "low": {
        "src/low/store.h": '#pragma once\nclass Store {};\n',
        "src/low/store.cpp": '#include "low/store.h"\nconst char *q = "SELECT a FROM t";\n',
    },
    "mid": {
        "src/mid/panel.h": '#pragma once\n#include "low/store.h"\n',
        "src/mid/panel.cpp": '#include "panel.h"\n#include <QWidget>\n#include "generated_by_moc.h"\n',
    },
    "top": {
        "src/top/window.h": '#pragma once\n#include "mid/panel.h"\n',
        "src/top/window.cpp": '#include "top/window.h"\n#include "low/store.h"\n',
    },
}


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for files in FILES.values():
            for path, text in files.items():
                self.write(path, text)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, extra=None, allow=()):
        """Runs the checker as the build does; returns (exit status, output)."""
        listing = os.path.join(self.root, "layers.txt")
        with open(listing, "w", encoding="utf-8") as f:
            for index, layer in enumerate(["low", "mid", "top"]):
                kind = "sql" if layer == "low" else "nosql"
                f.write(f"target {index} {layer} {kind} {os.path.join(self.root, 'src')}\n")
                names = list(FILES[layer]) + list((extra or {}).get(layer, []))
                for name in names:
                    f.write(name[len("src/"):] + "\n")
                # A file generated into the build tree is not ours to check.
                f.write(os.path.join(self.root, "build", "qrc_layouts.cpp") + "\n")
        args = ["--layers", listing, "--root", self.root, "--allow", *allow]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check_layers.main(args)
        return status, out.getvalue()

    def plant(self, layer, path, text):
        self.write(path, textwrap.dedent(text))
        return {layer: [path]}

    def test_clean_tree_passes(self):
        status, out = self.run_check()
        self.assertEqual(status, 0, out)

    def test_sql_statements_above_the_core_are_found(self):
        cases = {
            "select": 'auto s = QStringLiteral("SELECT 名称 FROM shdsp WHERE id = :id");',
            "lower case": 'auto s = u"select * from cust";',
            "insert": 'db.exec(QStringLiteral("INSERT INTO bbmc (报表名称) VALUES (:n)"));',
            "update with a placeholder table": 'auto s = QStringLiteral("UPDATE %1 SET %2 WHERE k = :k");',
            "delete": 'db.exec("DELETE FROM cust_sp WHERE 客户名称 = :k");',
            "split over adjacent literals": 'auto s = QStringLiteral("SELECT a, b "\n    "FROM t");',
            "split with a comment between": 'auto s = "SELECT a " /* the rest */ "FROM t";',
            "raw string": 'auto s = R"sql(SELECT a\nFROM t)sql";',
            "built from pieces": 'auto s = QStringLiteral("SELECT *") + from();',
            "bare keyword": 'auto s = QStringLiteral("select") + rest;',
            "row lock helper": 'auto s = text + db.dialect().forUpdate();',
            "like helper": 'auto s = m_ctx.db().dialect().like(column, QStringLiteral("p"));',
        }
        for name, line in cases.items():
            with self.subTest(name):
                extra = self.plant("mid", "src/mid/planted.cpp", "#include \"mid/panel.h\"\n\n" + line + "\n")
                status, out = self.run_check(extra)
                self.assertEqual(status, 1, out)
                self.assertIn("src/mid/planted.cpp:3:", out)

    def test_sql_in_a_header_of_the_top_layer_is_found(self):
        extra = self.plant("top", "src/top/query.h", 'inline const char *q = "DELETE FROM shd";\n')
        status, out = self.run_check(extra)
        self.assertEqual(status, 1, out)
        self.assertIn("src/top/query.h:1:", out)

    def test_look_alikes_pass(self):
        text = """\
            // A comment is no statement: "SELECT a FROM t", nor a lock: dialect().forUpdate()
            /* "DELETE FROM t"
               "UPDATE t SET a = 1" */
            auto a = QStringLiteral("请选择要删除的记录");
            auto b = QStringLiteral("selectAll");
            view->selectAll();
            auto c = QStringLiteral("更新");
            char quote = '"'; auto d = QStringLiteral("from");
            constexpr long long big = 999'999'999;
            auto e = QStringLiteral("客户名称 = :kh");
            forUpdateLater();
            auto f = m_ctx.db().dialect();
            """
        extra = self.plant("mid", "src/mid/lookalike.cpp", text)
        status, out = self.run_check(extra)
        self.assertEqual(status, 0, out)

    def test_sql_in_the_core_passes(self):
        extra = self.plant("low", "src/low/more.cpp", 'auto s = "UPDATE t SET a = :a"; auto l = db.dialect().forUpdate();\n')
        status, out = self.run_check(extra)
        self.assertEqual(status, 0, out)

    def test_allowed_file_passes_and_an_empty_allowance_is_noted(self):
        extra = self.plant("mid", "src/mid/source.cpp", 'auto s = "SELECT * FROM t";\n')
        status, out = self.run_check(extra, allow=["src/mid/source.cpp", "src/mid/panel.cpp"])
        self.assertEqual(status, 0, out)
        self.assertIn("note: src/mid/panel.cpp", out)
        self.assertNotIn("note: src/mid/source.cpp", out)

    def test_upward_includes_are_found(self):
        cases = [
            ("low", "src/low/up.cpp", '#include "mid/panel.h"\n', "low includes mid/panel.h of the higher layer mid"),
            ("low", "src/low/up.h", '#pragma once\n#include "top/window.h"\n', "of the higher layer top"),
            ("mid", "src/mid/up.cpp", '#  include "top/window.h"\n', "of the higher layer top"),
            # Found beside the including file, as the compiler finds it.
            ("low", "src/top/beside.cpp", '#include "window.h"\n', "low includes window.h of the higher layer top"),
        ]
        for layer, path, text, message in cases:
            with self.subTest(path):
                extra = self.plant(layer, path, text)
                status, out = self.run_check(extra)
                self.assertEqual(status, 1, out)
                self.assertIn(f"{path}:", out)
                self.assertIn(message, out)
                os.remove(os.path.join(self.root, path))

    def test_header_of_no_layer_is_found(self):
        self.write("src/mid/stray.h", "#pragma once\n")
        extra = self.plant("top", "src/top/uses.cpp", '#include "mid/stray.h"\n')
        status, out = self.run_check(extra)
        self.assertEqual(status, 1, out)
        self.assertIn("src/top/uses.cpp:1: includes mid/stray.h, which belongs to no layer target", out)

    def test_bad_listing_is_an_error_not_a_pass(self):
        listing = os.path.join(self.root, "broken.txt")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("low/store.cpp\n")
        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(check_layers.main(["--layers", listing, "--root", self.root]), 2)
            self.assertEqual(check_layers.main(["--layers", listing + ".missing", "--root", self.root]), 2)


if __name__ == "__main__":
    unittest.main()
