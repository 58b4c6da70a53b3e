#include "StockMovement.h"

#include "MoneyRounding.h"

#include "CellarData.h"
#include "DataSetError.h"
#include "DataSetTransaction.h"

StockMovement::StockMovement(CellarData& data) : m_data(data) {}

void StockMovement::applySalePriceRule(Boxes& boxes) const
{
    if (boxes.prVen != 0.0)
        return;
    boxes.prVen = roundToCents(boxes.prAcq * m_data.Schede().asFloat(QStringLiteral("Ricarico")));
}

StockMovement::Outcome StockMovement::make(Kind kind, Boxes& boxes)
{
    DataSet& schede = m_data.Schede();
    DataSet& giornale = m_data.giornale();
    if (schede.recNo() < 0)
        throw DataSetError(QStringLiteral("No card is chosen"));
    boxes.prAcq = roundToCents(boxes.prAcq);
    boxes.prVen = roundToCents(boxes.prVen);
    boxes.quant = roundToCents(boxes.quant);
    const double stock = schede.asFloat(QStringLiteral("Quantita"));
    if (kind == Kind::Unload && boxes.quant > stock)
        return Outcome::NotEnoughStock;
    applySalePriceRule(boxes);

    const bool load = kind == Kind::Load;
    const QDate today = m_data.clock().now().date();
    DataSetTransaction transaction(m_data.DB(), {&giornale, &schede});
    giornale.append();
    giornale.setValue(QStringLiteral("Causale"), load ? QStringLiteral("C") : QStringLiteral("S"));
    giornale.setValue(QStringLiteral("Data"), today);
    giornale.setValue(QStringLiteral("Codice"), schede.value(QStringLiteral("Codice")));
    giornale.setValue(QStringLiteral("Descrizione"), schede.value(QStringLiteral("Descrizione")));
    giornale.setValue(QStringLiteral("Anno"), schede.value(QStringLiteral("Anno")));
    giornale.setValue(QStringLiteral("Quantita"), load ? boxes.quant : -boxes.quant);
    giornale.setValue(QStringLiteral("Prezzo_acq"), boxes.prAcq);
    giornale.setValue(QStringLiteral("Prezzo_ven"), boxes.prVen);
    giornale.post();

    schede.edit();
    schede.setValue(QStringLiteral("Quantita"), load ? stock + boxes.quant : stock - boxes.quant);
    schede.setValue(QStringLiteral("Ultimo_carico"), today);
    schede.setValue(QStringLiteral("Prezzo_Acq"), boxes.prAcq);
    schede.setValue(QStringLiteral("Prezzo_Ven"), boxes.prVen);
    schede.post();
    transaction.commit();
    return Outcome::Done;
}
