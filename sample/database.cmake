# The encyclopaedia read on the desk (Scp\Base.scp): the prism card's picture, printed with the
# card.
aldane_sample_output(CMN/CMN/Jpg/B_Prisme.jpg COMMAND datatool view-draw @OUTPUT@ 320 240 --label PRISME)
