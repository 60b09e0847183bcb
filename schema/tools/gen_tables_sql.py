#!/usr/bin/env python3
"""Writes the CREATE TABLE statements of the job database from the table catalogue.

Usage: gen_tables_sql.py CATALOGUE.md OUTPUT.sql

The catalogue is a markdown document with one "### <table>" section per table and,
in it, a column table "| # | column | kind | basis | meaning |". Rows may name one
column, a comma list of columns or a range such as `Col103`-`Col106`. Tables that
share the columns of another table, and the tables whose columns nobody knows, are
settled below in SAME_AS and UNKNOWN. The output is committed; the build reads only
the output, never the catalogue.
"""
import re
import sys

KINDS = re.compile(r"^(TEXT\(\d+\)|LONG|SHORT|DOUBLE|COUNTER)$")

# Tables whose section says "columns, kinds and order as <other table>".
SAME_AS = {
    "SeikahyouHendData": "SeikahyouData",
    "SeikahyouHendFoot": "SeikahyouFoot",
    "SeikahyouHendHead": "SeikahyouHead",
    "SokuhouGraph": "SokuhoHendouData",
}

# Tables that the programs only empty, with no column known. SQLite needs at least
# one column; none of them carries JobId, because no job-wise statement touches them.
UNKNOWN = {
    "RirekiHead": [("Reserved", "TEXT(255)")],
    "ShuboDataPrint": [("Reserved", "TEXT(255)")],
    "ZenkaiHendouryouMemori": [("Reserved", "TEXT(255)")],
    "ZenkaiHyoukouMemori": [("Reserved", "TEXT(255)")],
}

# Columns this suite appends to a table of the catalogue (the job-open upgrades add them to
# an older job, last in their table).
APPENDED = {
    # Whether the office gave a saved height or the levelling carried it ("1" given, "2"
    # carried, "0" no height), written by the levelling save.
    "KansokuSeikaData": [("標高区分", "TEXT(1)")],
}

# Indexes of the schema: EditData's key, the look-up of a benchmark's display number
# (reports join HyousekiNo on the number and the job for every row they print), and the
# partial index of a job's project numbers in its results (its condition stated by that
# list's query alone, so the results' joins keep their plans).
INDEXES = [
    "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY",
    "CREATE INDEX HyousekiNoByNumber ON HyousekiNo (標石番号,JobId)",
    "CREATE INDEX KansokuSeikaDataProjects ON KansokuSeikaData (JobId,事業番号) WHERE 事業番号 = 事業番号",
]

HEADER = """\
-- The job database RAVOBASE.mdb: every table of the suite, columns in their stored
-- order (several statements insert without a column list), in the engine's DDL.
-- The database layer turns the kinds TEXT(n), LONG, SHORT, DOUBLE and COUNTER into
-- SQLite types that keep the declared kind and size.
--
-- Written by schema/tools/gen_tables_sql.py from the table catalogue (markdown).
--
-- Choices where nothing is known of a table:
--   RirekiData: only its column 等級 TEXT(1) is known (the job catalogue's grade change
--     writes it); no JobId, since no job-wise delete or rename touches the table.
--   RirekiHead, ShuboDataPrint, ZenkaiHendouryouMemori, ZenkaiHyoukouMemori: no column
--     is known and the programs only empty them; each gets one column "Reserved"
--     TEXT(255) because a table needs at least one.
--   EditData: UniqueKey, DelFlg and 等級 follow the 19 columns of the section save.
--   KansokuSeikaData: 標高区分 TEXT(1) follows the catalogue's columns: whether the office
--     gave the row's 標高 ("1") or the levelling carried it ("2"); "0" no height; Null in
--     rows saved before the column was added.
-- Tables whose column order no statement fixes keep the order in which their writer
-- sets the columns; columns that the programs' upgrades append stand last.
-- Indexes: EditData's PrimaryKey (unique), HyousekiNoByNumber (not unique) for the
-- look-ups and joins of HyousekiNo by benchmark number and job, and KansokuSeikaDataProjects,
-- partial, for the list of a job's project numbers: its condition is stated by that list's
-- query alone, so that the joins of the results keep their plans.
--
-- Rows: none. The main frame INSERTs the A_ExePath row when the table is empty and
-- UPDATEs it otherwise, so the master ships with every table empty.
"""


def split_row(line):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    return cells


def names_of(cell):
    names = re.findall(r"`([^`]+)`", cell)
    if re.search(r"`\s*[–-]\s*`", cell) and len(names) == 2:
        m1 = re.match(r"^(.*?)(\d+)$", names[0])
        m2 = re.match(r"^(.*?)(\d+)$", names[1])
        assert m1 and m2 and m1.group(1) == m2.group(1), cell
        return [f"{m1.group(1)}{i}" for i in range(int(m1.group(2)), int(m2.group(2)) + 1)]
    return names


def parse(path):
    text = open(path, encoding="utf-8").read()
    body = text.split("\n## Tables\n", 1)[1].split("\n## Contradictions", 1)[0]
    sections = re.split(r"^### ", body, flags=re.M)[1:]
    tables = {}
    order = []
    for sec in sections:
        lines = sec.split("\n")
        name = lines[0].strip().strip("`")
        order.append(name)
        cols = []
        in_table = False
        for ln in lines[1:]:
            if ln.startswith("| # | column | kind"):
                in_table = True
                continue
            if in_table:
                if not ln.startswith("|"):
                    break
                if ln.startswith("|---"):
                    continue
                cells = split_row(ln)
                num, col, kind = cells[0], cells[1], cells[2]
                assert KINDS.match(kind), (name, ln)
                names = names_of(col)
                assert names, (name, ln)
                if re.match(r"^\d+\s*[–-]\s*\d+$", num):
                    a, b = [int(x) for x in re.split(r"\s*[–-]\s*", num)]
                    assert b - a + 1 == len(names), (name, ln)
                    first = a
                elif num == "?":
                    first = len(cols) + 1
                else:
                    first = int(num)
                assert first == len(cols) + 1, (name, ln, len(cols))
                cols.extend((n, kind) for n in names)
        tables[name] = cols
    for name, other in SAME_AS.items():
        assert not tables[name], name
        tables[name] = list(tables[other])
    for name, cols in UNKNOWN.items():
        assert not tables[name], name
        tables[name] = cols
    return order, tables, text


def check_counts(text, tables):
    """Compares the column counts with the catalogue's summary table."""
    summary = text.split("\n## Summary", 1)[1].split("\n## Tables", 1)[0]
    listed = 0
    for ln in summary.splitlines():
        m = re.match(r"^\| `([^`]+)` \|", ln)
        if not m:
            continue
        listed += 1
        count = split_row(ln)[4]
        if count.isdigit():
            assert int(count) == len(tables[m.group(1)]), (m.group(1), count)
    assert listed == len(tables), (listed, len(tables))


def main():
    src, out = sys.argv[1], sys.argv[2]
    order, tables, text = parse(src)
    check_counts(text, tables)
    for name, cols in APPENDED.items():
        tables[name] = tables[name] + cols
    for name in order:
        assert tables[name], f"no columns for {name}"
        seen = set()
        for c, _ in tables[name]:
            assert c.lower() not in seen, (name, c)
            seen.add(c.lower())
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(HEADER)
        f.write("\n")
        for name in order:
            cols = ", ".join(f'"{c}" {k}' for c, k in tables[name])
            f.write(f'CREATE TABLE "{name}" ({cols});\n')
        f.write("\n")
        for ix in INDEXES:
            f.write(ix + ";\n")
    print(f"{len(order)} tables written to {out}")


if __name__ == "__main__":
    main()
