#!/usr/bin/env python3
"""Writes the report templates shipped with the program (the .fr3 files in
this folder). Positions are designed in millimetres and written in the
template's units (pixels at 96 dpi) with a decimal comma, as templates saved
on an Italian machine have them.

Run from anywhere:  python3 data/templates/make_templates.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DS = 'frxDBDataset1'
BLACK = 0
GREY = 8421504
LIGHT = 15790320      # light grey fill (240, 240, 240)
DARK_TEAL = 8421376   # 0x00808000: teal, blue in the high byte


def units(mm):
    text = ('%.8f' % (mm * 96.0 / 25.4)).rstrip('0').rstrip('.')
    return text.replace('.', ',') if text else '0'


def num(v):
    text = ('%.8f' % v).rstrip('0').rstrip('.')
    return text.replace('.', ',')


def attr(name, value):
    # Field names in expressions are written with numeric references, as the
    # report engine saves them.
    v = str(value).replace('&', '&#38;').replace('"', '&#34;').replace('<', '&#60;').replace('>', '&#62;')
    v = v.replace('\n', '&#13;&#10;')
    return '%s="%s"' % (name, v)


def field(name):
    return '[%s."%s"]' % (DS, name)


def font_attrs(pt=10, bold=False, color=BLACK, name='Arial'):
    return [('Font.Charset', 1), ('Font.Color', color), ('Font.Height', -round(pt * 96 / 72)),
            ('Font.Name', name), ('Font.Style', 1 if bold else 0), ('ParentFont', 'False')]


class Counter:
    def __init__(self):
        self.n = {}

    def name(self, prefix):
        self.n[prefix] = self.n.get(prefix, 0) + 1
        return '%s%d' % (prefix, self.n[prefix])


def memo(c, x, y, w, h, text, pt=10, bold=False, color=BLACK, center=False, vcenter=False, right=False,
         fmt=None, frame=0, frame_width=None, fill=None, data=False, style=None, wrap=True, gap_x=None,
         extra=None):
    a = [('Name', c.name('Memo')), ('Left', units(x)), ('Top', units(y)), ('Width', units(w)),
         ('Height', units(h))]
    if data:
        a += [('DataSet', DS), ('DataSetName', DS)]
    if fmt == 'bool':
        a += [('DisplayFormat.FormatStr', ' ,X'), ('DisplayFormat.Kind', 'fkBoolean')]
    elif fmt == 'amount':
        a += [('DisplayFormat.DecimalSeparator', ','), ('DisplayFormat.ThousandSeparator', '.'),
              ('DisplayFormat.FormatStr', '%2.2n'), ('DisplayFormat.Kind', 'fkNumeric')]
    elif fmt == 'date':
        a += [('DisplayFormat.FormatStr', 'dd/mm/yyyy'), ('DisplayFormat.Kind', 'fkDateTime')]
    a += font_attrs(pt, bold, color)
    if fill is not None:
        a += [('Fill.BackColor', fill)]
    if frame:
        a += [('Frame.Typ', frame)]
        if frame_width is not None:
            a += [('Frame.Width', num(frame_width))]
    if fmt == 'amount':
        a += [('HideZeros', 'True')]
    if style:
        a += [('Style', style)]
    if center:
        a += [('HAlign', 'haCenter')]
    elif right:
        a += [('HAlign', 'haRight')]
    if vcenter:
        a += [('VAlign', 'vaCenter')]
    if gap_x is not None:
        a += [('GapX', units(gap_x))]
    if not wrap:
        a += [('WordWrap', 'False')]
    if extra:
        a += extra
    a += [('Text', text)]
    return '<TfrxMemoView ' + ' '.join(attr(k, v) for k, v in a) + '/>'


def shape(c, x, y, w, h, width=1.5, fill=None):
    a = [('Name', c.name('Shape')), ('Left', units(x)), ('Top', units(y)), ('Width', units(w)),
         ('Height', units(h))]
    if fill is not None:
        a += [('Fill.BackColor', fill)]
    a += [('Frame.Width', num(width))]
    return '<TfrxShapeView ' + ' '.join(attr(k, v) for k, v in a) + '/>'


def hline(c, x, y, w, width=1):
    a = [('Name', c.name('Line')), ('Left', units(x)), ('Top', units(y)), ('Width', units(w)),
         ('Height', '0'), ('Color', 0), ('Frame.Typ', 4), ('Frame.Width', num(width))]
    return '<TfrxLineView ' + ' '.join(attr(k, v) for k, v in a) + '/>'


def report(description, page, bands, styles=None):
    out = ['<?xml version="1.0" encoding="utf-8" standalone="no"?>']
    root = [('Version', '5.6'), ('DotMatrixReport', 'False'), ('IniFile', '\\Software\\Fast Reports'),
            ('PreviewOptions.Buttons', 4095), ('PreviewOptions.Zoom', 1), ('PrintOptions.Printer', 'Default'),
            ('PrintOptions.PrintOnSheet', 0), ('ReportOptions.CreateDate', '46004'),
            ('ReportOptions.Description.Text', description), ('ReportOptions.LastChange', '46004'),
            ('ScriptLanguage', 'PascalScript'), ('ScriptText.Text', 'begin\n\nend.')]
    out.append('<TfrxReport ' + ' '.join(attr(k, v) for k, v in root) + '>')
    out.append('  <Datasets>')
    out.append('    <item DataSet="%s" DataSetName="%s"/>' % (DS, DS))
    out.append('  </Datasets>')
    out.append('  <Variables/>')
    if styles:
        out.append('  <Styles Name="Standard">')
        for s in styles:
            out.append('    <item ' + ' '.join(attr(k, v) for k, v in s) + '/>')
        out.append('  </Styles>')
    out.append('  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>')
    w, h, code, (ml, mr, mt, mb) = page
    out.append('  <TfrxReportPage Name="Page1" PaperWidth="%s" PaperHeight="%s" PaperSize="%d" LeftMargin="%s" '
               'RightMargin="%s" TopMargin="%s" BottomMargin="%s" ColumnWidth="0" ColumnPositions.Text="" '
               'HGuides.Text="" VGuides.Text="">' % (num(w), num(h), code, num(ml), num(mr), num(mt), num(mb)))
    top = 18.8976378 * 25.4 / 96
    for kind, name, height, objects, extra in bands:
        a = [('Name', name), ('Height', units(height)), ('Left', '0'), ('Top', units(top)),
             ('Width', units(w - ml - mr))] + extra
        out.append('    <%s %s>' % (kind, ' '.join(attr(k, v) for k, v in a)))
        for o in objects:
            out.append('      ' + o)
        out.append('    </%s>' % kind)
        top += height + 5
    out.append('  </TfrxReportPage>')
    out.append('</TfrxReport>')
    return '\n'.join(out) + '\n'


def master(height, objects, new_page=True):
    extra = [('ColumnWidth', '0'), ('ColumnGap', '0'), ('DataSet', DS), ('DataSetName', DS), ('RowCount', '0')]
    if new_page:
        extra.append(('StartNewPage', 'True'))
    return ('TfrxMasterData', 'MasterData1', height, objects, extra)


def write(name, text):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


# --- the letter form: the acceptance form of a registered letter, 140 x 140 mm ---

def letter_fields(c, dy=0.0, countries=False):
    o = []
    rows = [('Destinatario', 14.29, 52.32, 87.97), ('Des_Indirizzo', 14.36, 59.26, 71.57),
            ('Des_Numero', 90.50, 59.31, 15.11), ('Des_Cap', 14.29, 65.97, 18.12),
            ('Des_Comune', 34.18, 66.01, 52.52), ('Des_Provincia', 90.43, 66.29, 15.11),
            ('Mittente', 14.56, 74.23, 87.71), ('Mit_Indirizzo', 14.62, 80.97, 71.57),
            ('Mit_Numero', 90.76, 81.03, 15.11), ('Mit_Cap', 14.56, 87.69, 18.12),
            ('Mit_Comune', 34.44, 87.72, 52.52), ('Mit_Provincia', 90.70, 88.00, 15.11)]
    for f, x, y, w in rows:
        o.append(memo(c, x, y + dy, w, 5.0, field(f), data=True))
    if countries:
        # Beside the province, where the form leaves the line free.
        o.append(memo(c, 107.00, 66.29 + dy, 31.00, 5.0, field('Des_Nazione'), data=True))
        o.append(memo(c, 107.26, 88.00 + dy, 31.00, 5.0, field('Mit_Nazione'), data=True))
    for f, x, y in [('ViaAerea', 34.74, 96.75), ('AR', 58.68, 96.75), ('Assegno', 34.74, 102.58)]:
        o.append(memo(c, x, y + dy, 8.59, 4.79, field(f), pt=9, bold=True, center=True, fmt='bool', data=True))
    o.append(memo(c, 58.48, 101.12 + dy, 40.35, 5.0, field('AssegnoEuro'), fmt='amount', data=True))
    return o


def letter_form(description, dy=0.0, countries=False):
    c = Counter()
    return report(description, (140, 140, 256, (0, 0, 0, 0)), [master(134.5, letter_fields(c, dy, countries))])


write('StampaRaccomandata.fr3', letter_form('Raccomandata: modulo di accettazione prestampato (140 x 140 mm)'))
write('StampaRaccomandata1.fr3',
      letter_form('Raccomandata, modulo nuovo: gli stessi campi 4 mm più in alto (140 x 140 mm)', dy=-4.0))
write('RaccomandataInternazionale.fr3',
      letter_form('Raccomandata internazionale: modulo di accettazione con le nazioni (140 x 140 mm)',
                  countries=True))


# --- the letter form on plain paper: the program draws the form itself ---

def boxed(c, o, x, y, w, caption, value, h=10.0, fmt=None, center=False):
    o.append(memo(c, x, y, w, h, '', frame=15, frame_width=1))
    o.append(memo(c, x + 0.5, y + 0.3, w - 1, 3.6, caption, pt=6, color=GREY, wrap=False))
    o.append(memo(c, x + 1.0, y + 3.8, w - 2, 5.6, value, pt=10, data=True, fmt=fmt, center=center))


def tick(c, o, x, y, caption, value):
    o.append(memo(c, x, y, 5.0, 5.0, value, pt=9, bold=True, center=True, vcenter=True, fmt='bool',
                  frame=15, frame_width=1, data=True))
    o.append(memo(c, x + 6.5, y + 0.4, 40.0, 4.6, caption, pt=8))


def section(c, o, x, y, w, caption):
    o.append(memo(c, x, y, w, 5.0, caption, pt=8, bold=True, vcenter=True, fill=LIGHT, frame=15,
                  frame_width=1, gap_x=3.5))


def address(c, o, x, y, prefix):
    name = 'Destinatario' if prefix == 'Des' else 'Mittente'
    boxed(c, o, x + 4, y, 182, 'Nome e cognome / Ragione sociale', field(name))
    boxed(c, o, x + 4, y + 12, 150, 'Via / Piazza', field(prefix + '_Indirizzo'))
    boxed(c, o, x + 156, y + 12, 30, 'N. civico', field(prefix + '_Numero'))
    boxed(c, o, x + 4, y + 24, 25, 'CAP', field(prefix + '_Cap'))
    boxed(c, o, x + 31, y + 24, 125, 'Località', field(prefix + '_Comune'))
    boxed(c, o, x + 158, y + 24, 28, 'Prov.', field(prefix + '_Provincia'))


def grafica():
    c = Counter()
    o = []
    x0, y0 = 9.0, 9.0  # with the default 1 mm margins the form starts 10 mm from the paper's edges
    o.append(shape(c, x0, y0, 190, 141, width=2))
    o.append(memo(c, x0 + 4, y0 + 3, 110, 8, 'RACCOMANDATA', pt=16, bold=True, color=DARK_TEAL, vcenter=True))
    o.append(memo(c, x0 + 4, y0 + 10, 110, 4, 'Modulo di accettazione stampato su carta comune', pt=7,
                  color=GREY))
    boxed(c, o, x0 + 120, y0 + 3, 66, 'Raccomandata N°', field('NumRaccomandata'), center=True)
    section(c, o, x0, y0 + 16, 190, 'DESTINATARIO')
    address(c, o, x0, y0 + 23, 'Des')
    section(c, o, x0, y0 + 59, 190, 'MITTENTE')
    address(c, o, x0, y0 + 66, 'Mit')
    section(c, o, x0, y0 + 102, 190, 'SERVIZI')
    tick(c, o, x0 + 4, y0 + 111, 'Via aerea', field('ViaAerea'))
    tick(c, o, x0 + 42, y0 + 111, 'Avviso di ricevimento (A.R.)', field('AR'))
    tick(c, o, x0 + 100, y0 + 111, 'Contrassegno', field('Assegno'))
    boxed(c, o, x0 + 140, y0 + 109, 46, 'Importo contrassegno €', field('AssegnoEuro'), fmt='amount')
    boxed(c, o, x0 + 4, y0 + 125, 50, 'Data di spedizione', field('DataSpedizione'), fmt='date')
    boxed(c, o, x0 + 56, y0 + 125, 130, 'Ufficio postale', field('UfficioPostale'))
    return report('Raccomandata su carta comune A4: il modulo è disegnato con i dati',
                  (210, 297, 9, (1, 1, 1, 1)), [master(155, o)])


write('StampaRaccomandata-Grafica.fr3', grafica())


# --- the return-receipt card: fields only, the card is pre-printed ---

def sender_half(c, y=0.0, countries=False):
    o = [memo(c, 20, y + 6, 110, 5, field('GentileSig'), data=True),
         memo(c, 20, y + 13, 110, 5, field('Mittente'), data=True, bold=True),
         memo(c, 20, y + 20, 92, 5, field('Mit_Indirizzo'), data=True),
         memo(c, 114, y + 20, 16, 5, field('Mit_Numero'), data=True),
         memo(c, 20, y + 27, 18, 5, field('Mit_Cap'), data=True),
         memo(c, 40, y + 27, 72, 5, field('Mit_Comune'), data=True),
         memo(c, 114, y + 27, 12, 5, field('Mit_Provincia'), data=True)]
    if countries:
        o.append(memo(c, 20, y + 34, 72, 5, field('Mit_Nazione'), data=True))
    return o


def recipient_half(c, y=0.0, countries=False):
    o = []
    for f, x in [('Raccomandata', 8.0), ('Pacco', 34.0), ('Assicurata', 60.0)]:
        o.append(memo(c, x, y + 5, 6, 5, field(f), pt=10, bold=True, center=True, fmt='bool', data=True))
    o += [memo(c, 86, y + 5, 40, 5, field('AssicurataEuro'), fmt='amount', data=True),
          memo(c, 8, y + 14, 46, 5, field('NumRaccomandata'), data=True),
          memo(c, 58, y + 14, 26, 5, field('DataSpedizione'), fmt='date', data=True),
          memo(c, 88, y + 14, 56, 5, field('UfficioPostale'), data=True),
          memo(c, 8, y + 24, 110, 5, field('Destinatario'), data=True, bold=True),
          memo(c, 8, y + 31, 92, 5, field('Des_Indirizzo'), data=True),
          memo(c, 102, y + 31, 16, 5, field('Des_Numero'), data=True),
          memo(c, 8, y + 38, 18, 5, field('Des_Cap'), data=True),
          memo(c, 28, y + 38, 72, 5, field('Des_Comune'), data=True),
          memo(c, 102, y + 38, 12, 5, field('Des_Provincia'), data=True)]
    if countries:
        o.append(memo(c, 8, y + 45, 72, 5, field('Des_Nazione'), data=True))
    return o


CARD_PAGE = (210, 297, 9, (0, 0, 0, 0))

c = Counter()
write('AvvisoRicevimentoMittente.fr3',
      report('Avviso di ricevimento, parte da restituire al mittente', CARD_PAGE, [master(45, sender_half(c))]))
c = Counter()
write('AvvisoRicevimentoDestinatario.fr3',
      report('Avviso di ricevimento, parte del destinatario', CARD_PAGE, [master(55, recipient_half(c))]))
c = Counter()
write('AvvisoRaccomandataInternazionale.fr3',
      report('Avviso di ricevimento internazionale: le due parti con le nazioni', CARD_PAGE,
             [master(120, sender_half(c, 0, True) + recipient_half(c, 60, True))]))
c = Counter()
# The courier's receipt has the recipient's part above the part that goes back.
write('AvvisoRaccomandataTNT.fr3',
      report('Avviso di ricevimento del corriere: le due parti con le nazioni', CARD_PAGE,
             [master(120, recipient_half(c, 0, True) + sender_half(c, 62, True))]))


# --- the address-book list ---

def address_list():
    c = Counter()
    styles = [
        [('Name', 'Title')] + font_attrs(12, True, 16777215)[:-1] + [('Fill.BackColor', 8388608)],
        [('Name', 'Header')] + font_attrs(10, True, 128)[:-1],
        [('Name', 'Group header')] + font_attrs(10, True, -16777208)[:-1] + [('Fill.BackColor', LIGHT)],
        [('Name', 'Data')] + font_attrs(10, False, -16777208)[:-1],
        [('Name', 'Group footer')] + font_attrs(10, True, -16777208)[:-1],
        [('Name', 'Header line')] + font_attrs(10, False, -16777208)[:-1] + [('Frame.Typ', 8), ('Frame.Width', 2)],
    ]
    # Wide enough for a whole postcode and a whole phone number.
    cols = [('Descrizione', 'Descrizione', 0.00, 52.0), ('Indirizzo', 'Indirizzo', 52.0, 44.0),
            ('Citta', 'Citta', 96.0, 28.0), ('Cap', 'Cap', 124.0, 11.5), ('Pr.', 'Provincia', 135.5, 7.5),
            ('Telefono', 'Telefono', 143.0, 23.5), ('Cellulare', 'Cellulare', 166.5, 23.5)]
    title = [memo(c, 0, 0, 190, 6, 'ELENCO ESECUTORI', pt=12, bold=True, color=16777215, fill=8388608,
                  center=True, vcenter=True, style='Title')]
    header = [memo(c, 0, 0, 189.97, 6, '', frame=8, frame_width=2, color=-16777208, style='Header line')]
    header += [memo(c, x, 0, w, 6, h, bold=True, color=128, style='Header') for h, _, x, w in cols]
    data = [memo(c, x, 0, w, 5, field(f), color=-16777208, style='Data', data=True) for _, f, x, w in cols]
    footer = [memo(c, 0, 0, 190, 0, '', frame=4, frame_width=2),
              memo(c, 0, 0.26, 45, 6, '[Date] [Time]'),
              memo(c, 170, 0.26, 20, 6, 'Pagina [Page#]', right=True)]
    bands = [('TfrxReportTitle', 'ReportTitle1', 7, title, []),
             ('TfrxPageHeader', 'PageHeader1', 6, header, []),
             master(5, data, new_page=False),
             ('TfrxPageFooter', 'PageFooter1', 7, footer, [])]
    return report('Elenco delle anagrafiche di mittenti e destinatari', (210, 297, 9, (10, 10, 10, 10)), bands,
                  styles)


write(os.path.join('Stampe', 'ElencoClienti.fr3'), address_list())


# --- the deposit list handed to the counter with the letters, A4 portrait ---

def deposit_list():
    c = Counter()
    width = 190.0
    frame = 15  # all four sides
    # Columns: heading, width in mm, row text, alignment.
    services = ("[IIF(<%s.\"AR\">, 'A.R. ', '') + IIF(<%s.\"Assicurata\">, 'Ass. ', '') + "
                "IIF(<%s.\"Assegno\">, 'Contr.', '')]" % (DS, DS, DS))
    cols = [('N.', 8, '[Line#]', 'right'),
            ('N° Raccomandata', 27, field('NumRaccomandata'), None),
            ('Destinatario', 39, field('Destinatario'), None),
            ('Indirizzo', 36, field('Des_Indirizzo') + ' ' + field('Des_Numero'), None),
            ('Comune', 28, field('Des_Comune'), None),
            ('Pr.', 7, field('Des_Provincia'), 'center'),
            ('Servizi', 15, services, None),
            ('Assegno\n€', 15, field('AssegnoEuro'), 'right'),
            ('Assicurata\n€', 15, field('AssicurataEuro'), 'right')]
    # Names, streets and towns wrap and make their row taller; the other boxes of the row
    # follow, so the grid stays closed.
    wrapping = ('Destinatario', 'Indirizzo', 'Comune')
    assert abs(sum(w for _, w, _, _ in cols) - width) < 0.01

    title = [memo(c, 0, 0, width, 8, 'DISTINTA DI DEPOSITO RACCOMANDATE', pt=14, bold=True, center=True,
                  vcenter=True),
             memo(c, 0, 10, 18, 5, 'Mittente:', bold=True),
             memo(c, 18, 10, 102, 5, field('Mittente'), data=True),
             memo(c, 18, 15, 102, 5, field('Mit_Indirizzo') + ' ' + field('Mit_Numero') + ' - ' + field('Mit_Cap')
                  + ' ' + field('Mit_Comune') + ' ' + field('Mit_Provincia'), data=True),
             memo(c, 124, 10, 26, 5, 'Data:', bold=True, right=True),
             memo(c, 151, 10, 39, 5, '[Date]', fmt='date'),
             memo(c, 124, 15, 26, 5, 'Ufficio postale:', bold=True, right=True),
             memo(c, 151, 15, 39, 5, field('UfficioPostale'), data=True)]
    header = []
    data = []
    x = 0.0
    for heading, w, text, align in cols:
        header.append(memo(c, x, 0, w, 8, heading, pt=7, bold=True, frame=frame, frame_width=0.5, fill=LIGHT,
                           center=True, vcenter=True, gap_x=0.8))
        fmt = 'amount' if text.endswith('Euro"]') else None
        if heading in wrapping:
            # The text sets the row's height; an empty framed box behind it takes the height
            # of the whole row, so every cell of a row has the same height.
            data.append(memo(c, x, 0, w, 5, '', pt=8, frame=frame, frame_width=0.5,
                             extra=[('StretchMode', 'smMaxHeight')]))
            data.append(memo(c, x, 0, w, 5, text, pt=8, data=True, gap_x=0.8,
                             extra=[('StretchMode', 'smActualHeight')]))
        else:
            data.append(memo(c, x, 0, w, 5, text, pt=8, frame=frame, frame_width=0.5, data=True, fmt=fmt,
                             right=align == 'right', center=align == 'center', gap_x=0.8,
                             extra=[('StretchMode', 'smMaxHeight')]))
        x += w
    amount = "[SUM(<%s.\"%s\">, MasterData1) #n%%2.2n]"
    footer = [hline(c, 0, 1, width, 0.5),
              memo(c, 0, 2, 70, 5, 'In questa pagina: [COUNT(MasterData1)] raccomandate', pt=9, bold=True),
              memo(c, 70, 2, 60, 5, 'Contrassegni € ' + amount % (DS, 'AssegnoEuro'), pt=9, right=True),
              memo(c, 130, 2, 60, 5, 'Assicurate € ' + amount % (DS, 'AssicurataEuro'), pt=9, right=True),
              memo(c, 130, 8, 60, 5, 'Pagina [Page#] di [TotalPages#]', pt=9, right=True)]
    summary = [hline(c, 0, 2, width, 1.5),
               memo(c, 0, 4, 70, 6, 'Totale raccomandate: [COUNT(MasterData1)]', pt=11, bold=True),
               memo(c, 70, 4, 60, 6, 'Contrassegni € ' + amount % (DS, 'AssegnoEuro'), pt=10, bold=True,
                    right=True),
               memo(c, 130, 4, 60, 6, 'Assicurate € ' + amount % (DS, 'AssicurataEuro'), pt=10, bold=True,
                    right=True),
               memo(c, 0, 16, 80, 5, "Firma del mittente", pt=9),
               hline(c, 0, 34, 80, 0.5),
               shape(c, 120, 14, 70, 34, width=0.5),
               memo(c, 121, 15, 68, 5, "Timbro e firma dell'ufficio postale", pt=8, color=GREY, center=True)]
    bands = [('TfrxReportTitle', 'ReportTitle1', 22, title, []),
             ('TfrxPageHeader', 'PageHeader1', 8, header, []),
             ('TfrxMasterData', 'MasterData1', 5, data,
              [('DataSet', DS), ('DataSetName', DS), ('RowCount', '0'), ('Stretched', 'True')]),
             ('TfrxReportSummary', 'ReportSummary1', 50, summary, []),
             ('TfrxPageFooter', 'PageFooter1', 14, footer, [])]
    return report('Distinta di deposito delle raccomandate allo sportello', (210, 297, 9, (10, 10, 10, 10)),
                  bands)


write('Distinta.fr3', deposit_list())
