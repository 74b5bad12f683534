# The encyclopaedia read on the desk (Scp\Base.scp, Scp\Menu\Encyclo*.scp): its page's open book
# and the prism card's picture, shown on the page and printed with the card; neither carries words.
aldane_sample_output(CMN/CMN/Pics/Encyclo.jpg COMMAND datatool doc-art encyclopaedia-back @OUTPUT@)
aldane_sample_output(CMN/CMN/Jpg/B_Prisme.jpg COMMAND datatool doc-art prism @OUTPUT@)
