#!/usr/bin/python3
"""Writes clienti-excel-it.csv as Excel in Italy saves a sheet with "Salva come" >
"CSV (delimitato dal separatore di elenco)": Windows-1252, ";" between cells, CRLF at the end
of every row, each row as wide as the sheet's used range (an empty row is ";;;;;;").

Excel writes each cell as it shows it: a postcode column left in the General format holds
numbers, so 00184 is written 184 and 06121 is written 6121; amounts formatted "#.##0,00" come
out as 1.234,50. A cell is put in double quotes only when it holds ";", a quote (doubled) or a
line break; a line break typed in a cell (Alt+Invio) is a bare LF inside the quotes.

Row 4 holds "dieci" in the amount column: an amount the import cannot read.

Run from this folder when the fixture has to change:  /usr/bin/python3 make_excel_csv.py
"""

HEADING = ['Nome', 'Indirizzo', 'Cap', 'Città', 'Prov', 'Importo', 'Note']
ROWS = [
    ['Mario Rossi', 'Via Appia Nuova 12', 184, 'Roma', 'RM', 1234.5, ''],
    ['Lucia Bianchi', 'Corso Garibaldi 5\nScala B', 6121, 'Perugia', 'PG', 250, 'Citofono 3\nsecondo piano'],
    ['Anna Verdi', 'Piazza Saffi 1', 47121, 'Forlì', 'FC', 'dieci', ''],
    ['Società Rossi & C.', 'Via "Nuova" 3', 47100, 'Forlì', 'FC', 12, ''],
    ['', '', '', '', '', '', ''],
    ['Bruno Gialli', 'Via Roma 1', 40, 'Ariccia', 'RM', 0.5, ''],
]


def amount(value):
    """A number as the format #.##0,00 shows it in Italy."""
    whole, cents = f'{value:,.2f}'.split('.')
    return whole.replace(',', '.') + ',' + cents


def cell(value, column):
    if isinstance(value, (int, float)):
        text = amount(value) if column == 5 else str(value)
    else:
        text = value
    if any(c in text for c in ';"\n'):
        text = '"' + text.replace('"', '""') + '"'
    return text


with open('clienti-excel-it.csv', 'wb') as f:
    for row in [HEADING] + ROWS:
        f.write((';'.join(cell(v, c) for c, v in enumerate(row)) + '\r\n').encode('cp1252'))
