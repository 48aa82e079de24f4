#!/usr/bin/python3
"""Writes the workbooks that other programs' libraries make, for the spreadsheet tests. Run from
this folder when a fixture has to change; the files it writes are kept in the repository:

    /usr/bin/python3 make_other_programs.py

Needs python3-openpyxl and python3-odf (odfpy), the libraries many export tools are built on.

    openpyxl.xlsx          a small address book as openpyxl writes it: its workbook names the
                           worksheet with an absolute target ("/xl/worksheets/sheet1.xml"), which
                           the script checks; text in the cells (inline strings), postcodes and
                           amounts as numbers, a date.
    openpyxl_iso_dates.xlsx  openpyxl with iso_dates=True: dates as ISO 8601 text in cells of
                           type "d".
    absolute_targets.xlsx  same.xlsx (make_fixtures.py) with every relationship target made
                           absolute, shared strings and styles included (and a markup
                           compatibility namespace on the relationships): it must read as same.xlsx.
    dot_target.xlsx        same.xlsx with the worksheet named "./worksheets/sheet1.xml", a valid
                           form that liborcus 0.17 cannot follow: the reader must refuse the file
                           rather than give an empty sheet.
    lines.ods              odfpy cells of more than one line: several paragraphs in a cell (what
                           Alt+Invio makes in LibreOffice), a line break inside a paragraph, such
                           cells after repeated cells, after a merged cell and on a second sheet.

With arguments it writes a large address book for trying the import by hand instead (not kept):

    make_other_programs.py --clienti 100000 /tmp/clienti.xlsx
"""
import datetime
import io
import random
import re
import sys
import zipfile

import openpyxl
from odf.opendocument import OpenDocumentSpreadsheet
from odf.office import Annotation
from odf.table import CoveredTableCell, Table, TableCell, TableColumn, TableRow
from odf.text import LineBreak, P, S, Span

WORKSHEET_TARGET = 'Target="/xl/worksheets/sheet1.xml"'


def check_absolute_target(path):
    with zipfile.ZipFile(path) as z:
        rels = z.read('xl/_rels/workbook.xml.rels').decode('utf-8')
    if WORKSHEET_TARGET not in rels:
        sys.exit('%s: openpyxl no longer names the worksheet with an absolute target:\n%s' % (path, rels))


def write_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Clienti'
    sheet.append(['Descrizione', 'Indirizzo', 'Cap', 'Citta', 'ImportoEsecutore', 'Data'])
    sheet.append(['Mario Rossi', 'Via Roma 1', 118, 'Roma', 1234.5, datetime.date(2024, 3, 15)])
    sheet.append(['Anna Bianchi', 'Corso Italia 7', 47121, 'Forlì', 42, datetime.date(1999, 12, 31)])
    sheet.append(['Luca Verdi', 'Piazza Duomo 2', '04100', 'Latina', 0.5, None])
    book.save(path)
    check_absolute_target(path)


def write_openpyxl_iso_dates(path):
    book = openpyxl.Workbook(iso_dates=True)
    sheet = book.active
    sheet.title = 'Clienti'
    sheet.append(['Descrizione', 'Cap', 'Data'])
    sheet.append(['Mario Rossi', 118, datetime.date(2024, 3, 15)])
    sheet.append(['Anna Bianchi', 47121, datetime.datetime(1999, 12, 31, 10, 30)])
    book.save(path)
    check_absolute_target(path)
    with zipfile.ZipFile(path) as z:
        assert 't="d"' in z.read('xl/worksheets/sheet1.xml').decode('utf-8')


def write_dot_target(source, path):
    with zipfile.ZipFile(source) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        for info, data in entries:
            if info.filename == 'xl/_rels/workbook.xml.rels':
                data = data.replace(b'Target="worksheets/sheet1.xml"', b'Target="./worksheets/sheet1.xml"')
                assert b'"./worksheets' in data
            out.writestr(info.filename, data)


def absolute(target, folder):
    """The absolute form of a relationship target written relative to `folder`."""
    if target.startswith('/'):
        return target
    parts = folder.split('/')[:-1] if folder else []
    for step in target.split('/'):
        if step == '..':
            parts.pop()
        elif step != '.':
            parts.append(step)
    return '/' + '/'.join(parts)


def write_absolute_targets(source, path):
    with zipfile.ZipFile(source) as z:
        entries = [(info, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        for info, data in entries:
            if info.filename.endswith('.rels'):
                folder = info.filename[:info.filename.rfind('_rels/')]
                text = re.sub(r'Target="([^"]*)"',
                              lambda m: 'Target="%s"' % absolute(m.group(1), folder), data.decode('utf-8'))
                assert 'Target="/' in text
                # A namespace of its own on the root, as some writers add: it must come through.
                text = text.replace('<Relationships xmlns=',
                                    '<Relationships xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
                                    'mc:Ignorable="x" xmlns=')
                data = text.encode('utf-8')
            out.writestr(info.filename, data)


def write_lines_ods(path):
    doc = OpenDocumentSpreadsheet()

    def text_cell(*paragraphs, **attributes):
        cell = TableCell(valuetype='string', **attributes)
        for p in paragraphs:
            cell.addElement(P(text=p) if isinstance(p, str) else p)
        return cell

    def row(table, *cells, **attributes):
        r = TableRow(**attributes)
        for c in cells:
            r.addElement(c)
        table.addElement(r)

    clienti = Table(name='Clienti')
    clienti.addElement(TableColumn(numbercolumnsrepeated=5))
    row(clienti, text_cell('Descrizione'), text_cell('Indirizzo'), text_cell('Cap'), text_cell('Note'))
    # Two paragraphs, as Alt+Invio makes them; a number beside them.
    row(clienti, text_cell('Mario Rossi'), text_cell('Via Roma 1', 'Scala B'), TableCell(valuetype='float', value='118'),
        text_cell('citofonare', 'dopo le 18'))
    # A line break inside one paragraph, with spaces and a span written as elements.
    broken = P(text='prima riga')
    broken.addElement(LineBreak())
    broken.addText('seconda')
    broken.addElement(S(c=2))
    styled = Span(text='riga')
    broken.addElement(styled)
    # Three paragraphs with an empty one between; a comment on the cell is not its text.
    noted = text_cell('uno', '', 'tre')
    comment = Annotation()
    comment.addElement(P(text='commento'))
    noted.insertBefore(comment, noted.firstChild)
    row(clienti, text_cell(broken), TableCell(numbercolumnsrepeated=2), noted)
    # Empty rows, then a row where a merged cell comes first and the same text fills two columns.
    row(clienti, TableCell(), numberrowsrepeated=3)
    row(clienti, text_cell('unite', numbercolumnsspanned=2), CoveredTableCell(),
        text_cell('a', 'b', numbercolumnsrepeated=2))
    row(clienti, text_cell('una riga sola'))
    doc.spreadsheet.addElement(clienti)

    second = Table(name='Altro')
    row(second, TableCell(), text_cell('secondo', 'foglio'))
    doc.spreadsheet.addElement(second)
    doc.save(path)


def write_clienti(path, rows):
    """A large address book as openpyxl streams it: numbers for civic numbers, postcodes
    (some below 10000, which need their zeros back) and amounts."""
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet('Clienti')
    sheet.append(['Descrizione', 'Indirizzo', 'NumeroCivico', 'Cap', 'Citta', 'Provincia', 'ImportoEsecutore', 'Note'])
    cities = [('Forlì', 'FC', 47121), ('Roma', 'RM', 184), ('Milano', 'MI', 20121), ('Aosta', 'AO', 11100),
              ("Sant'Agata de' Goti", 'BN', 82019), ('Ancona', 'AN', 60121), ('Bari', 'BA', 70121)]
    rnd = random.Random(3)
    for i in range(rows):
        city, province, cap = cities[i % len(cities)]
        sheet.append(['Cliente %d' % (i + 1), 'Via della Libertà %d' % rnd.randint(1, 300), rnd.randint(1, 200), cap,
                      city, province, round(rnd.uniform(0, 5000), 2), 'nota %d' % (i + 1)])
    book.save(path)
    check_absolute_target(path)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--clienti':
        write_clienti(sys.argv[3], int(sys.argv[2]))
        return
    write_openpyxl('openpyxl.xlsx')
    write_openpyxl_iso_dates('openpyxl_iso_dates.xlsx')
    write_absolute_targets('same.xlsx', 'absolute_targets.xlsx')
    write_dot_target('same.xlsx', 'dot_target.xlsx')
    write_lines_ods('lines.ods')


if __name__ == '__main__':
    main()
