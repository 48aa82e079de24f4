#!/usr/bin/env python3
# Regenerates the small templates (and the letters for the deposit list) used by the report tests:
#   python3 make_templates.py tests/data/report
# Writes small templates used by the engine's tests.
import sys
U = 96/25.4
def n(mm):
    v = round(mm*U, 5)
    return ('%.5f' % v).rstrip('0').rstrip('.').replace('.', ',')
def memo(name, l, t, w, h, text, extra='', font='-13'):
    return f'      <TfrxMemoView Name="{name}" Left="{n(l)}" Top="{n(t)}" Width="{n(w)}" Height="{n(h)}" Font.Charset="1" Font.Color="0" Font.Height="{font}" Font.Name="Arial" Font.Style="0" ParentFont="False" Text="{text}"{extra}/>\n'
def band(cls, name, top, h, body, extra=''):
    return f'    <{cls} Name="{name}" Height="{n(h)}" Left="0" Top="{n(top)}" Width="{n(190)}"{extra}>\n{body}    </{cls}>\n'
def report(bands, datasets=('frxDBDataset1',), page_extra='', pages_extra=''):
    ds = ''.join(f'    <item DataSet="{d}" DataSetName="{d}"/>\n' for d in datasets)
    return ('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n'
            '<TfrxReport Version="6.9.14" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">\n'
            f'  <Datasets>\n{ds}  </Datasets>\n'
            '  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>\n'
            f'  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10"{page_extra}>\n'
            + ''.join(bands) + '  </TfrxReportPage>\n' + pages_extra + '</TfrxReport>\n')
def F(ds, f): return ds + '.&#34;' + f + '&#34;'
def field(f, ds='frxDBDataset1'): return '[' + F(ds, f) + ']'
def fref(f, ds='frxDBDataset1'): return '&#60;' + F(ds, f) + '&#62;'
DS = ' DataSet="frxDBDataset1" DataSetName="frxDBDataset1" RowCount="0"'

out = sys.argv[1]
# Stretching, shifting, page breaks and a header printed again on each page.
open(out + '/stretch.fr3', 'w').write(report([
    band('TfrxPageHeader', 'PageHeader1', 5, 10, memo('Intestazione', 0, 0, 190, 8, 'Spedizioni')),
    band('TfrxHeader', 'Header1', 20, 8, memo('Colonne', 0, 0, 190, 6, 'Destinatario / Indirizzo'), ' ReprintOnNewPage="True"'),
    band('TfrxMasterData', 'MasterData1', 35, 26,
         memo('Nome', 0, 0, 50, 5, field('Destinatario')) +
         memo('Indirizzo', 60, 0, 60, 5, field('Des_Indirizzo'), ' StretchMode="smActualHeight"') +
         memo('Sotto', 60, 6, 60, 5, 'sotto') +
         memo('Accanto', 130, 6, 50, 5, 'accanto') +
         memo('Fisso', 60, 12, 20, 3, 'fisso', ' ShiftMode="smDontShift"') +
         memo('Sovrapposto', 60, 20, 60, 5, 'sovrapposto', ' ShiftMode="smWhenOverlapped"') +
         memo('Riga', 0, 0, 2, 26, '', ' StretchMode="smMaxHeight" Frame.Typ="1"'),
         DS + ' Stretched="True"'),
    band('TfrxPageFooter', 'PageFooter1', 70, 8, memo('Pagina', 0, 0, 190, 6, 'Pagina [Page#] di [TotalPages#]')),
]))

# Groups by sender with a count and a sum in each group footer and in the summary.
open(out + '/groups.fr3', 'w').write(report([
    band('TfrxGroupHeader', 'GroupHeader1', 5, 8, memo('Mittente', 0, 0, 190, 6, field('Mittente')), ' Condition="' + F('frxDBDataset1', 'Mittente') + '"'),
    band('TfrxMasterData', 'MasterData1', 20, 6, memo('Destinatario', 0, 0, 100, 5, field('Destinatario')) +
         memo('Importo', 100, 0, 40, 5, field('AssegnoEuro'), ' HAlign="haRight" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" DisplayFormat.DecimalSeparator=","'), DS),
    band('TfrxGroupFooter', 'GroupFooter1', 35, 6, memo('Conteggio', 0, 0, 100, 5, '[COUNT(MasterData1)] lettere') +
         memo('Somma', 100, 0, 40, 5, '[SUM(' + fref('AssegnoEuro') + ', MasterData1)]', ' HAlign="haRight" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" DisplayFormat.DecimalSeparator=","') +
         memo('Massimo', 140, 0, 40, 5, '[MAX(' + fref('AssegnoEuro') + ', MasterData1)]')),
    band('TfrxReportSummary', 'ReportSummary1', 50, 6, memo('Totale', 0, 0, 100, 5, 'Totale: [COUNT(MasterData1)] lettere, [SUM(' + fref('AssegnoEuro') + ', MasterData1)] euro, media [AVG(' + fref('AssegnoEuro') + ')] [MIN(' + fref('AssegnoEuro') + ', MasterData1)] [MIN(1, 2)]') +
         memo('Progressivo', 100, 0, 40, 5, '[SUM(' + fref('AssegnoEuro') + ', MasterData1, 2)]')),
]))

# A master with its details; the details' header comes after the master.
open(out + '/masterdetail.fr3', 'w').write(report([
    band('TfrxMasterData', 'MasterData1', 5, 8, memo('Mittente', 0, 0, 190, 6, field('Mittente', 'Mittenti')), ' DataSet="Mittenti" DataSetName="Mittenti" RowCount="0"'),
    band('TfrxHeader', 'Header2', 20, 6, memo('Intestazione', 10, 0, 100, 5, 'Lettere di [' + F('Mittenti', 'Mittente') + ']')),
    band('TfrxDetailData', 'DetailData1', 30, 5, memo('Lettera', 10, 0, 100, 5, field('Destinatario', 'Lettere')), ' DataSet="Lettere" DataSetName="Lettere" RowCount="0" Filter="&#60;Lettere.&#34;Importo&#34;&#62; &#60;&#62; 0"'),
    band('TfrxFooter', 'Footer2', 40, 5, memo('Conta', 10, 0, 100, 5, '[COUNT(DetailData1)] lettere')),
    band('TfrxFooter', 'Footer1', 50, 5, memo('Fine', 0, 0, 100, 5, 'Mittenti: [COUNT(MasterData1)]')),
], datasets=('Mittenti', 'Lettere')))

# A subreport in the letters' band lists each letter's services.
sub_page = ('  <TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">\n'
            + band('TfrxMasterData', 'MasterData2', 5, 5, memo('Servizio', 0, 0, 60, 5, field('Servizio', 'Servizi')), ' DataSet="Servizi" DataSetName="Servizi" RowCount="0"')
            + '  </TfrxReportPage>\n')
open(out + '/subreport.fr3', 'w').write(report([
    band('TfrxMasterData', 'MasterData1', 5, 10, memo('Destinatario', 0, 0, 90, 5, field('Destinatario')) +
         '      <TfrxSubreport Name="Subreport1" Left="' + n(100) + '" Top="' + n(2) + '" Width="' + n(80) + '" Height="' + n(5) + '" Page="Page2"/>\n', DS),
    band('TfrxReportSummary', 'ReportSummary1', 30, 6, memo('Fine', 0, 0, 100, 5, 'Fine elenco')),
], datasets=('frxDBDataset1', 'Servizi'), pages_extra=sub_page))

# The office's deposit list: one line per letter, the count and the total at the end, page n of m.
def line(name, l, t, w, h=0):
    return f'      <TfrxLineView Name="{name}" Left="{n(l)}" Top="{n(t)}" Width="{n(w)}" Height="{n(h)}" Frame.Typ="4" Frame.Width="0,5"/>\n'
bold = ' Font.Style="1"'
def hmemo(name, l, w, text, extra=''):
    return memo(name, l, 0, w, 6, text, extra).replace('Font.Style="0"', 'Font.Style="1"')
amount = ' HAlign="haRight" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" DisplayFormat.DecimalSeparator="," HideZeros="True"'
services = ("[IIF(" + fref('AR') + ", 'A.R. ', '') + IIF(" + fref('Assegno') + ", 'Contrassegno ', '') + IIF(" + fref('ViaAerea') + ", 'Via aerea', '')]")
open(out + '/distinta.fr3', 'w').write(report([
    band('TfrxReportTitle', 'ReportTitle1', 5, 14,
         memo('Titolo', 0, 0, 190, 8, 'DISTINTA DI DEPOSITO RACCOMANDATE', ' HAlign="haCenter"', font='-19').replace('Font.Style="0"', 'Font.Style="1"') +
         memo('Data', 0, 8, 190, 5, 'Consegnate all\'ufficio postale il [Date]', ' HAlign="haCenter"')),
    band('TfrxPageHeader', 'PageHeader1', 25, 8,
         hmemo('TitoloNumero', 0, 10, 'N.') + hmemo('TitoloCodice', 10, 32, 'Raccomandata') +
         hmemo('TitoloDestinatario', 42, 62, 'Destinatario') + hmemo('TitoloCitta', 104, 34, 'Città') +
         hmemo('TitoloServizi', 138, 30, 'Servizi') + hmemo('TitoloImporto', 168, 22, 'Importo', ' HAlign="haRight"') +
         line('LineaTitoli', 0, 7, 190)),
    band('TfrxMasterData', 'MasterData1', 40, 6,
         memo('Numero', 0, 0, 10, 6, '[Line#]') +
         memo('Codice', 10, 0, 32, 6, field('NumRaccomandata')) +
         memo('Destinatario', 42, 0, 62, 6, field('Destinatario'), ' StretchMode="smActualHeight"') +
         memo('Citta', 104, 0, 34, 6, field('Des_Comune') + ' (' + field('Des_Provincia') + ')', ' StretchMode="smActualHeight"') +
         memo('Servizi', 138, 0, 30, 6, services, ' StretchMode="smActualHeight"') +
         memo('Importo', 168, 0, 22, 6, field('AssegnoEuro'), amount) +
         line('LineaRiga', 0, 6, 190),
         DS + ' Stretched="True"'),
    band('TfrxFooter', 'Footer1', 55, 14,
         line('LineaTotale', 0, 0, 190) +
         memo('Conteggio', 0, 2, 104, 6, 'Lettere consegnate: [COUNT(MasterData1)]').replace('Font.Style="0"', 'Font.Style="1"') +
         memo('Totale', 104, 2, 86, 6, 'Totale contrassegni: [SUM(' + fref('AssegnoEuro') + ', MasterData1) #n%2.2n] euro', ' HAlign="haRight"').replace('Font.Style="0"', 'Font.Style="1"'),
         ' KeepChild="False"'),
    band('TfrxPageFooter', 'PageFooter1', 75, 8,
         line('LineaPiede', 0, 0, 190) +
         memo('Pagina', 0, 1, 190, 6, 'Pagina [Page#] di [TotalPages#]', ' HAlign="haRight"')),
]))

# Thirty letters with long names for the deposit list.
import random
random.seed(7)
header = 'NumRaccomandata\tDestinatario\tDes_Indirizzo\tDes_Numero\tDes_Cap\tDes_Comune\tDes_Provincia\tMittente\tMit_Indirizzo\tMit_Numero\tMit_Cap\tMit_Comune\tMit_Provincia\tViaAerea\tAR\tAssegno\tAssegnoEuro\tRaccomandata\tPacco\tAssicurata\tAssicurataEuro\tGentileSig\tNote\tDataSpedizione\tUfficioPostale\tDes_Nazione\tMit_Nazione'
names = ['Amministrazione condominiale del complesso residenziale Giardini di Sant\'Agnese',
         'Mario Rossi', 'Studio legale associato Bianchi, Rossi, Verdi e partner',
         'Lucia Verdi', 'Cooperativa sociale La Ginestra a responsabilità limitata',
         'Azienda Unità Sanitaria Locale della Romagna, ufficio protocollo generale',
         'Giuseppe Esposito', 'Comune di San Giovanni in Marignano, settore tributi']
cities = [('FORLÌ', 'FC', '47121'), ('ROMA', 'RM', '00184'), ('SAN GIOVANNI IN MARIGNANO', 'RN', '47842'),
          ('REGGIO NELL\'EMILIA', 'RE', '42121'), ('NAPOLI', 'NA', '80142'), ('CASTELNUOVO DI GARFAGNANA', 'LU', '55032')]
rows = [header]
for i in range(30):
    name = names[i % len(names)]
    city, prov, cap = cities[i % len(cities)]
    ar = i % 3 == 0
    cod = i % 4 == 1
    amount = f'{(i * 37.5 + 12.25):.2f}'.replace('.', ',') if cod else '0,00'
    rows.append('\t'.join([f'RR{123456700 + i}IT', name, 'Via Roma', str(i + 1), cap, city, prov,
                           'Studio Bianchi S.r.l.', 'Corso Italia', '3', '20122', 'MILANO', 'MI',
                           'True' if i % 5 == 2 else 'False', 'True' if ar else 'False', 'True' if cod else 'False',
                           amount, '', '', '', '', '', '', '15/03/2024', '', '', '']))
open(out + '/distinta30.bck', 'w', newline='', encoding='cp1252').write('\r\n'.join(rows) + '\r\n')
