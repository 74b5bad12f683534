# The encyclopaedia read on the desk (Scp\Base.scp, Scp\Menu\Encyclo*.scp): its page's open book,
# the cards' pictures (the prism, the magnifying glass, the old key), shown on the page and
# printed with the card, and the book's own picture shown before a card is picked; none carries
# words.
aldane_sample_output(CMN/CMN/Pics/Encyclo.jpg COMMAND datatool doc-art encyclopaedia-back @OUTPUT@)
aldane_sample_output(CMN/CMN/Jpg/B_Prisme.jpg COMMAND datatool doc-art prism @OUTPUT@)
aldane_sample_output(CMN/CMN/Jpg/B_Loupe.jpg COMMAND datatool doc-art lens @OUTPUT@)
aldane_sample_output(CMN/CMN/Jpg/B_Clef.jpg COMMAND datatool doc-art key @OUTPUT@)
aldane_sample_output(CMN/CMN/Jpg/B_Cabinet.jpg COMMAND datatool doc-art cabinet @OUTPUT@)
